// SPDX-License-Identifier: MIT
#include "cli/CliExport.h"

#include "cli/CliPaths.h"
#include "cli/CliSetup.h"
#include "transfer/ImageExport.h"
#include "transfer/JobFiles.h"
#include "transfer/JobProgress.h"
#include "transfer/JobSetup.h"
#include "transfer/VisibleText.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

void PrintRefusal(const std::string &text)
{
    // Text ending in '.', '!' or ')' gets no further stop, while a letter or digit does. The cast
    // matters for UTF-8: its bytes from 0x80 up would be negative in a signed char and compare
    // below '.'.
    const bool stop = !text.empty() && static_cast<unsigned char>(text.back()) > '.';
    std::fprintf(stderr, "%s%s\n", VisibleText(text).c_str(), stop ? "." : "");
}

// The folder --dir names, refused as what it is when it is none.
fs::path FolderOf(const TCliArgs &args)
{
    if (args.Dir.empty())
        return fs::current_path();
    const fs::path dir = ArgumentPath(args.Dir);
    std::error_code error;
    const auto kind = fs::status(dir, error).type();
    if (kind != fs::file_type::not_found && kind != fs::file_type::directory && !error)
        throw std::runtime_error("--dir " + args.Dir + " is a file, not a folder");
    if (kind != fs::file_type::directory)
        throw std::runtime_error("The folder " + args.Dir + " does not exist");
    return fs::absolute(dir, error);
}

bool Exists(const fs::path &path)
{
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link counts as existing and is
    // asked about before anything is written in its place.
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

int RunExport(const TCliArgs &args)
{
    try {
        fs::path folder = FolderOf(args);
        TRangeSpan span;
        if (!args.Maps.empty()) {
            // As the window's Pick a Map: the folder is the picked file's.
            std::error_code error;
            // A relative --maps is taken from --dir, an absolute one replaces it: with --dir
            // /data, a/x.map becomes /data/a/x.map, while /b/x.map stays as it is.
            const fs::path picked = fs::absolute(folder / ArgumentPath(args.Maps), error).lexically_normal();
            span = RangeMapFromFolder(PathText(picked)).Span();
            // From here the picked file's folder stands in for --dir, so the track files are
            // looked for beside the maps that gave the range.
            folder = picked.parent_path();
        } else {
            span = RangeOf(PlanRead(CliFields(args)));
        }
        try {
            // Called for its refusals alone; the figures printed at the end come from the plan
            // ExportImage returns.
            PlanImage(span, PathText(folder));
        } catch (const std::exception &refusal) {
            // As the window names a choice that would do: here, the range the maps were read with.
            if (args.Maps.empty())
                throw std::runtime_error(std::string(refusal.what()) + "; --maps FILE exports the range its maps were read with");
            throw;
        }

        std::error_code error;
        // Unlike --maps, a relative image path starts at the current directory, not at --dir.
        const fs::path image = fs::absolute(ArgumentPath(args.Image), error).lexically_normal();
        fs::path imageMap = image;
        // += adds to the file name and keeps its extension: disk.img gives disk.img.map, where
        // replace_extension would give disk.map.
        imageMap += ".map";
        // Stands outside the --overwrite test, so that option does not skip it.
        RefuseImageOverRange(span, PathText(folder), PathText(image));
        if (!args.Overwrite)
            for (const fs::path &target : {image, imageMap})
                if (Exists(target))
                    throw ECliQuestion(PathText(image.filename()) + " or its map exists already. Replace it?",
                                       ShownPath(target)
                                           + " exists already; --overwrite replaces the image and its map, nothing was written");

        const TImagePlan done = ExportImage(span, PathText(folder), PathText(image));
        const std::string name = PathText(image.filename());
        std::printf("%s\n", VisibleText("Exported " + GroupedNumber(done.Span.Sectors()) + " sectors ("
                                        + GroupedNumber(done.Good) + " good, " + GroupedNumber(done.Bad) + " bad, "
                                        + GroupedNumber(done.Untried) + " untried) to " + name + ", with its map "
                                        + name + ".map")
                                .c_str());
        return 0;
    } catch (const ECliQuestion &question) {
        // Where the window asks, its question, then what the command line says instead.
        std::fprintf(stderr, "%s\n\n", VisibleText(question.Question).c_str());
        PrintRefusal(question.what());
        return CliExit::kRefused;
    } catch (const std::exception &refusal) {
        PrintRefusal(refusal.what());
        return CliExit::kRefused;
    }
}
