#pragma once
// The message log: every message box text, with a time stamp, also goes to a file in the plug-in
// data folder, because a host started from a desktop menu hides standard error. The file stays
// bounded: when a line would take it past its limit, the oldest half of it is dropped first (a new
// file written beside it replaces it, and only the half kept is read, however large the file).
// A link, folder, device or pipe planted in the log's place is refused, and so is a file that has
// another name too (a hard link): nothing outside the data folder is written, and nothing planted
// there changes. A line the disk cannot take is lost whole: the file keeps what it held.
// Processes that share the log (a host and its plug-in scanner, two hosts) lose no line to each
// other's trims: each append and trim holds a lock on the file, and no line is written without it
// where the file system has locks. No caller waits for another process: a line that finds the
// lock held, or the log's folder gone, waits in memory for the log (MessageLogWaiting.h).
// Any thread but the audio thread; lines of concurrent writers do not mix.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::platform {

inline constexpr std::int64_t kMessageLogLimit = 256 * 1024;

// "YYYY-MM-DD hh:mm:ss UTC" of a time in seconds since 1970, as the log stamps its lines.
std::string UtcTimeText(std::int64_t seconds);

// The text as one line: its line breaks (a message box's paragraphs) joined by one blank each,
// those at its end dropped. How the log and standard error write a message.
std::string OneLine(std::string_view text);

// "YYYY-MM-DD hh:mm:ss UTC <text as one line>\n": a line of the log, stamped now.
std::string MessageLogEntry(std::string_view text);

// "<data folder>/messages.log" of this library.
std::filesystem::path MessageLogPath();

// Appends MessageLogEntry(line) to the file at `path`, or keeps it for the log while another
// process holds the log's lock or the log's folder is gone (MessageLogWaiting.h). First keeps
// only the newest half (at most half of `limit`, from a line start) when the file would pass
// `limit` bytes. False when the file cannot be written or is refused (the message is lost,
// nothing else).
bool AppendToMessageLog(const std::filesystem::path& path, std::string_view line,
                        std::int64_t limit = kMessageLogLimit);

// A plug-in's start (its construction, its engine's start): when the log's folder is there now,
// the log never makes it again (MessageLogWaiting.h).
void NoteMessageLogFolder(const std::filesystem::path& path);

// Removes the temporary file a trim of the log at `path` left when its process ended midway (the
// exact mark of Leftovers.h, no writer holding it, and nothing in it but lines as the log writes
// them); anything else beside the log stays. For each start of the plug-in: a folder there now is
// never made again by the log (MessageLogWaiting.h).
void RemoveMessageLogLeftovers(const std::filesystem::path& path);

}  // namespace quillon::platform
