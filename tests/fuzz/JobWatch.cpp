// SPDX-License-Identifier: MIT
#include "JobWatch.h"

#include "FuzzInput.h"

#include "transfer/HexCodec.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr std::int64_t kSectorSize = 512;

// -1 when the file is missing. POSIX stat, so no exception of ours meets the job's own.
std::int64_t FileSize(const std::string &name)
{
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0)
        return -1;
    return info.st_size;
}

std::string ReadAt(const std::string &name, std::int64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    std::FILE *file = std::fopen(name.c_str(), "rb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0);
    bytes.resize(std::fread(bytes.data(), 1, count, file));
    std::fclose(file);
    return bytes;
}

bool IsResultLine(const std::string &text)
{
    return text == "Ok\r\n" || text.rfind("Bad", 0) == 0;
}

TSent Command(std::string text)
{
    return {false, std::move(text)};
}

TSent Raw(std::string text)
{
    return {true, std::move(text)};
}

// What one step sent: exactly one item.
std::vector<TSent> Only(TSent sent)
{
    return {std::move(sent)};
}

} // namespace

TJobWatch::TJobWatch(const TJobState &job, const TJobPlan &plan)
    : job_(job), mode_(job.JobMode), head_(plan.HeadNo), firstTrack_(plan.CurTrack), firstSector_(plan.CurSector),
      endSector_(plan.EndSector), sectorsLeft_(plan.SectorsLeft), bufferCmd_(plan.BufferCmd),
      uCmdArg_(plan.UCmdArg), byteCount_(plan.ByteCount), source_(job.SourceData),
      next_{plan.CurTrack, plan.CurSector}
{
    FUZZ_CHECK(mode_ == 1 || mode_ == 2);
    FUZZ_CHECK(job.JobStep == 1 && sectorsLeft_ > 0);
    if (mode_ == 1) {
        // Set-up waits for the writer: the first track's file is there, empty.
        files_.insert(job.TrackWriter.FileName());
        FUZZ_CHECK(job.TrackWriter.FileName() == TrackFileName(plan.HeadNo, plan.CurTrack));
        FUZZ_CHECK(FileSize(job.TrackWriter.FileName()) == 0);
    }
}

void TJobWatch::ChunkArrives(std::string_view raw)
{
    FUZZ_CHECK(pending_.empty());
    pending_ = raw;
}

void TJobWatch::PromptArrives(TAnswerModel::TEvent kind)
{
    if (!model_.Checked())
        return;
    FUZZ_CHECK(model_.Next(pending_) == kind);
    answersKnown_ = model_.Checked();
    refusal_ = model_.Refusal();
    body_ = model_.Body();
}

void TJobWatch::Expected(const std::string &echo, bool probe)
{
    model_.Expect(echo, probe);
}

void TJobWatch::BeforeStep(const TJobState &job, const std::string &replyText)
{
    stepBefore_ = job.JobStep;
    FUZZ_CHECK(stepBefore_ == stepNow_);
    if (mode_ == 1 && sectorRefusal_.empty() && answersKnown_)
        sectorRefusal_ = refusal_;
    if (job.JobMode != 1 || job.JobStep != 4)
        return;
    // The display is judged on exactly its answer, the echo aside.
    FUZZ_CHECK(collecting_);
    if (answersKnown_)
        FUZZ_CHECK(replyText == body_);
    dumpProblem_ = ReadDump(replyText, kSectorSize, dumpBytes_);
    // A sector the drive refused one of its items for is bad, whatever the display shows.
    verdictKnown_ = answersKnown_;
    dumpGood_ = sectorRefusal_.empty() && dumpProblem_.empty();
    verdict_ = dumpGood_                ? "Ok\r\n"
               : sectorRefusal_.empty() ? "Bad (" + dumpProblem_ + ")\r\n"
                                        : "Bad " + sectorRefusal_ + "\r\n";

    storeFile_ = job.TrackWriter.FileName();
    FUZZ_CHECK(job.TrackWriter.IsOpen());
    FUZZ_CHECK(storeFile_ == TrackFileName(Wrap(head_), Wrap(inFlight_.Track)));
    storeOffset_ = kSectorSize * (inFlight_.Sector - (inFlight_.Track == firstTrack_ ? firstSector_ : 0));
    // Every sector stored before is in the file; a track the job has just moved to may not have
    // its file yet, the writer making it on its own thread.
    if (storeOffset_ == 0)
        FUZZ_CHECK(FileSize(storeFile_) <= 0);
    else
        FUZZ_CHECK(FileSize(storeFile_) == storeOffset_);
}

void TJobWatch::AfterStep(const TJobState &job, const std::string &replyText, const TRecordingHost &host)
{
    // A write never runs a step after the drive said no.
    FUZZ_CHECK(mode_ == 1 || !answersKnown_ || refusal_.empty());
    // The next answer begins with the echo of the line this step sent.
    model_.Expect(host.Sent.empty() || host.Sent.back().Raw ? std::string() : host.Sent.back().Text);
    FUZZ_CHECK(job.JobMode == 0 || job.JobMode == mode_);
    const bool stores = stepBefore_ == (mode_ == 1 ? 4 : 9);
    FUZZ_CHECK(stores || job.SectorsLeft == sectorsLeft_); // the storing step checks its own count
    FUZZ_CHECK(host.Messages.empty() || job.JobMode == 0);
    if (mode_ == 1)
        AfterReadStep(job, replyText, host);
    else
        AfterWriteStep(job, host);
    stepNow_ = job.JobStep;
}

void TJobWatch::AfterReadStep(const TJobState &job, const std::string &replyText, const TRecordingHost &host)
{
    // A sector's verdict is logged by the step that stores it and by no other.
    for (std::size_t i = stepBefore_ == 4 ? 1 : 0; i < host.Log.size(); ++i)
        FUZZ_CHECK(!IsResultLine(host.Log[i]));

    switch (stepBefore_) {
    case 1:
        FUZZ_CHECK(host.Sent == Only(Command(SeekCommand(next_.Track))));
        FUZZ_CHECK(job.JobStep == 2 && job.JobMode == 1);
        break;
    case 2:
        FUZZ_CHECK(host.Sent == Only(Command("r," + HexText(Wrap(next_.Sector), 3) + ",1")));
        FUZZ_CHECK(job.JobStep == 3 && job.JobMode == 1);
        inFlight_ = next_;
        readInFlight_ = true;
        Advance();
        break;
    case 3:
        FUZZ_CHECK(host.Sent == Only(Command(bufferCmd_)));
        FUZZ_CHECK(job.JobStep == 4 && job.JobMode == 1);
        FUZZ_CHECK(replyText.empty());
        collecting_ = true;
        break;
    case 4: {
        collecting_ = false;
        readInFlight_ = false;
        stepBacks_ = 0;
        CheckVerdict(host);
        sectorRefusal_.clear();
        CheckStoredSector();
        --sectorsLeft_;
        FUZZ_CHECK(job.SectorsLeft == sectorsLeft_);
        if (!dumpGood_)
            ++badSectors_;
        FUZZ_CHECK(job.BadSectors == badSectors_);
        // The step seeks again even after the last sector, on the track it ended on.
        const std::int64_t seekTrack = sectorsLeft_ == 0 ? inFlight_.Track : next_.Track;
        FUZZ_CHECK(host.Sent == Only(Command(SeekCommand(seekTrack))));
        if (sectorsLeft_ == 0) {
            CheckEnd(job, host,
                     badSectors_ == 0 ? std::string("Good read")
                                      : "Read done: " + std::to_string(badSectors_)
                                            + (badSectors_ == 1 ? " bad sector" : " bad sectors"));
        } else {
            FUZZ_CHECK(job.JobMode == 1 && job.JobStep == 2);
            FUZZ_CHECK(job.TrackWriter.IsOpen());
            FUZZ_CHECK(job.TrackWriter.FileName() == TrackFileName(Wrap(head_), Wrap(next_.Track)));
            // A new track's file is empty, or not made yet by the writer.
            if (files_.insert(job.TrackWriter.FileName()).second)
                FUZZ_CHECK(FileSize(job.TrackWriter.FileName()) <= 0);
        }
        break;
    }
    default:
        FuzzFail("a read job ran a step outside 1 to 4", __FILE__, __LINE__);
    }
}

void TJobWatch::AfterWriteStep(const TJobState &job, const TRecordingHost &host)
{
    FUZZ_CHECK(host.Log.empty() || stepBefore_ == 1 || stepBefore_ == 3 || stepBefore_ == 4
               || stepBefore_ == 7 || stepBefore_ == 9);
    switch (stepBefore_) {
    case 1:
        written_ = sectorsDone_; // every "w" before has been answered
        FUZZ_CHECK(host.Sent == Only(Command(SeekCommand(next_.Track))));
        FUZZ_CHECK(job.JobStep == 3);
        break;
    case 3:
        FUZZ_CHECK(host.Sent == Only(Command("/1")));
        FUZZ_CHECK(job.JobStep == 4);
        break;
    case 4:
        FUZZ_CHECK(host.Sent == Only(Command("U" + uCmdArg_)));
        FUZZ_CHECK(job.JobStep == 5);
        dataSent_ = 0;
        break;
    case 5: {
        const std::int64_t offset = kSectorSize * sectorsDone_ + dataSent_;
        FUZZ_CHECK(offset < static_cast<std::int64_t>(source_.size()));
        const auto byte = static_cast<unsigned char>(source_[static_cast<std::size_t>(offset)]);
        FUZZ_CHECK(host.Sent == Only(Command(HexText(byte, 2))));
        ++dataSent_;
        FUZZ_CHECK(dataSent_ <= byteCount_);
        FUZZ_CHECK(job.JobStep == (dataSent_ == byteCount_ ? 7 : 6));
        break;
    }
    case 6:
        FUZZ_CHECK(host.Sent == Only(Raw("\n")));
        FUZZ_CHECK(job.JobStep == 5);
        break;
    case 7:
        FUZZ_CHECK(host.Sent == Only(Raw("\r")));
        FUZZ_CHECK(job.JobStep == 8);
        break;
    case 8:
        FUZZ_CHECK(host.Sent == Only(Command("/2")));
        FUZZ_CHECK(job.JobStep == 9);
        break;
    case 9:
        FUZZ_CHECK(dataSent_ == byteCount_);
        FUZZ_CHECK(host.Sent == Only(Command("w," + HexText(Wrap(next_.Sector), 3) + ",1")));
        FUZZ_CHECK(host.Log == std::vector<std::string>{"Ok\r\n"});
        --sectorsLeft_;
        ++sectorsDone_;
        stepBacks_ = 0;
        FUZZ_CHECK(job.SectorsLeft == sectorsLeft_);
        Advance();
        // After the last "w" the job waits for the drive's answer to it.
        FUZZ_CHECK(job.JobMode == 2 && job.JobStep == (sectorsLeft_ == 0 ? 10 : 1));
        FUZZ_CHECK(host.Messages.empty());
        break;
    case 10:
        written_ = sectorsDone_;
        FUZZ_CHECK(sectorsLeft_ == 0);
        FUZZ_CHECK(host.Sent.empty());
        CheckEnd(job, host, "Good write");
        break;
    default:
        FuzzFail("a write job ran a step outside 1 to 10", __FILE__, __LINE__);
    }
    if (job.JobMode == 2) {
        FUZZ_CHECK(host.Track == HexText(Wrap(next_.Track), 5));
        FUZZ_CHECK(host.Sector == HexText(Wrap(next_.Sector), 3));
    }
}

void TJobWatch::StepThrew(const TJobState &job, const TRecordingHost &host)
{
    FUZZ_CHECK(mode_ == 2);
    // Refused by the drive, or out of source bytes at a data byte.
    FUZZ_CHECK(!answersKnown_ || !refusal_.empty()
               || (stepBefore_ == 5
                   && kSectorSize * sectorsDone_ + dataSent_ >= static_cast<std::int64_t>(source_.size())));
    // Nothing went out and the job ended where it stopped: no later prompt runs it again.
    FUZZ_CHECK(host.Sent.empty());
    FUZZ_CHECK(job.JobMode == 0 && job.JobStep == stepBefore_);
    stopped_ = true;
}

void TJobWatch::AfterChunk(const TJobState &job)
{
    // Every prompt of the chunk was dispatched while the job ran; once it has ended the rules
    // read no further.
    if (job.JobMode != 0 && model_.Checked())
        FUZZ_CHECK(model_.Next(pending_) == TAnswerModel::TEvent::None);
    pending_ = {};
    FUZZ_CHECK(job.JobMode == 0 || job.JobMode == 1 || job.JobMode == 2);
    FUZZ_CHECK(job.SectorsLeft >= 0);
    // A job ends when its count reaches 0 (a write once the drive answered its last "w"), or
    // when a step failed and stopped it.
    if (stopped_)
        FUZZ_CHECK(job.JobMode == 0);
    else if (job.JobMode == 2 && job.SectorsLeft == 0)
        FUZZ_CHECK(job.JobStep == 10);
    else
        FUZZ_CHECK((job.JobMode == 0) == (job.SectorsLeft == 0));
    // Whole sectors only, whatever the drive sent (a file the writer has not made yet has none).
    if (mode_ == 1 && !job.TrackWriter.FileName().empty()) {
        const std::int64_t size = FileSize(job.TrackWriter.FileName());
        FUZZ_CHECK(size == -1 || size % kSectorSize == 0);
    }
}

// Known answers name the verdict; otherwise it is one the display and the bytes stored agree with.
void TJobWatch::CheckVerdict(const TRecordingHost &host)
{
    FUZZ_CHECK(!host.Log.empty());
    const std::string &logged = host.Log.front();
    if (verdictKnown_) {
        FUZZ_CHECK(logged == verdict_);
    } else {
        dumpGood_ = logged == "Ok\r\n";
        FUZZ_CHECK(dumpProblem_.empty() || !dumpGood_);
        if (!dumpProblem_.empty() && logged.rfind("Bad (", 0) == 0)
            FUZZ_CHECK(logged == "Bad (" + dumpProblem_ + ")\r\n");
        FUZZ_CHECK(dumpGood_ || logged.rfind("Bad ", 0) == 0);
    }
    if (!dumpGood_)
        dumpBytes_.assign(kSectorSize, '\0');
}

void TJobWatch::CheckStoredSector() const
{
    FUZZ_CHECK(FileSize(storeFile_) == storeOffset_ + kSectorSize);
    FUZZ_CHECK(ReadAt(storeFile_, storeOffset_, kSectorSize) == dumpBytes_);
}

void TJobWatch::CheckEnd(const TJobState &job, const TRecordingHost &host, const std::string &message) const
{
    FUZZ_CHECK(job.JobMode == 0 && job.SectorsLeft == 0);
    FUZZ_CHECK(host.Messages == std::vector<std::string>{message});
    FUZZ_CHECK(!job.TrackWriter.IsOpen());
}

// Back to the start of the sector the job is on (Dispatcher.h: RewindToSectorStart), and three
// times in a row on one sector is too many.
void TJobWatch::SteppedBack(const TStepBack &back, bool heardWrong)
{
    FUZZ_CHECK(!heardWrong || mode_ == 2);
    collecting_ = false;
    sectorRefusal_.clear();
    if (mode_ == 1 && readInFlight_) {
        next_ = inFlight_; // read again
        readInFlight_ = false;
    } else if (mode_ == 2) {
        // Between sectors with the last "w" unanswered, that sector is written again.
        if ((stepNow_ == 1 || stepNow_ == 10) && sectorsDone_ > written_) {
            --sectorsDone_;
            ++sectorsLeft_;
            GoBack();
        }
        dataSent_ = 0;
    }
    stepBacks_ = next_ == stepBackAt_ ? stepBacks_ + 1 : 1;
    stepBackAt_ = next_;
    const TStepBack::TWhat expected = stepBacks_ < 3 ? TStepBack::TWhat::Again
                                      : heardWrong   ? TStepBack::TWhat::Stop
                                                     : TStepBack::TWhat::Pause;
    FUZZ_CHECK(back.What == expected);
    if (back.What == TStepBack::TWhat::Stop) {
        FUZZ_CHECK(job_.JobMode == 0);
        stopped_ = true;
    } else {
        FUZZ_CHECK(job_.JobMode == mode_ && job_.JobStep == 1 && job_.SectorsLeft == sectorsLeft_);
    }
    stepNow_ = 1;
}

void TJobWatch::GoBack()
{
    if (next_.Sector-- == 0) {
        --next_.Track;
        next_.Sector = endSector_;
    }
}

void TJobWatch::Advance()
{
    if (++next_.Sector > endSector_) {
        ++next_.Track;
        next_.Sector = 0;
    }
}

std::string TJobWatch::SeekCommand(std::int64_t track) const
{
    return "s" + HexText(Wrap(track), 5) + "," + HexText(Wrap(head_), 1);
}
