#pragma once
// What the drive answered to the item a job sent last: the first line of the answer, the echo
// of the item aside, that begins with the error marker. The drive says no in words; its
// prompt follows either way, so the prompt alone cannot tell a refused command from a done one.

#include <string>
#include <string_view>

class TDriveAnswer {
public:
    static constexpr const char *kDefaultMarker = "Error";

    // Compared without regard to case; empty turns the check off.
    void SetMarker(std::string marker);
    const std::string &Marker() const { return marker_; }

    // A new item went out: what arrives from now on is its answer. command is the line sent
    // (its echo is not part of the answer), empty for an item the drive does not echo.
    void Expect(std::string command);
    // Bytes from the drive, in the order they came.
    void Feed(std::string_view bytes);
    // At the prompt: the error line of the answer so far (the unfinished line included), or
    // empty; the answer is forgotten either way.
    std::string TakeError();

private:
    void EndLine();
    bool IsError(std::string_view line) const;

    std::string marker_ = kDefaultMarker;
    std::string echo_;
    bool echoSeen_ = false;
    std::string line_;  // the line arriving, its first bytes only
    std::string error_; // the first error line of this answer
};
