#pragma once
// One JSON state file of ours. It is read only when it can be trusted (a regular file of our own
// user that nobody else may rewrite, not a symbolic link, not larger than the cap), decoded by
// its owner, set aside when it cannot be used (renamed beside itself, made private, never over
// another file), and replaced atomically. What is logged or reported, and whether a file is set
// aside on reading or only before it is replaced, is the owner's choice. Run as root in a folder
// of another user (platform::foreignFolder), nothing is set aside or written: the reader says whose
// folder it is, and the owner keeps its value in memory.
#include "platform/files.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quil {

class QuilStateFile {
public:
    // Far beyond any real state file; a larger file is not one of ours.
    static constexpr std::size_t kDefaultMaxBytes = 16 * 1024 * 1024;

    enum class Status {
        missing,      // no such file, or its folder is missing
        read,         // trusted and read
        decoded,      // read, and the owner's decoder took it
        undecodable,  // read, and the owner's decoder refused it
        refused,      // a symbolic link, another user's file, writable by group or others, too large
        notRegular,   // a folder, a FIFO, a device...
        unreadable,   // opening or reading failed
    };

    struct Read {
        Status status = Status::missing;
        std::string bytes;  // when read
        int errnoCode = 0;  // behind `unreadable`
        std::string why;    // behind `refused`, in English: "it is a symbolic link", ...
        // The file's folder, when it is another user's that this run must leave as it is.
        std::optional<platform::ForeignFolder> foreign;
    };

    template <class Value>
    struct Loaded {
        Status status = Status::missing;
        std::optional<Value> value;  // when decoded
        int errnoCode = 0;
        std::string why;  // behind `refused`
        std::optional<platform::ForeignFolder> foreign;

        // The file holds something that must not be overwritten unread: refused or undecodable,
        // in a folder this run may change. In a foreign one it stays as it is, and unwritten.
        bool shouldSetAside() const {
            return !foreign && (status == Status::refused || status == Status::undecodable);
        }
        // The tag of its name once set aside: "refused" or "corrupt".
        std::string_view asideTag() const { return status == Status::refused ? "refused" : "corrupt"; }
    };

    explicit QuilStateFile(std::filesystem::path file, std::size_t maxBytes = kDefaultMaxBytes);

    const std::filesystem::path& path() const { return file_; }

    // Opens without following a link and checks the opened file, so nothing can be swapped in
    // between; never blocks on a FIFO.
    Read read() const;

    // Reads and hands the bytes to `decode`, which returns std::optional of the value (none when
    // it cannot use them).
    template <class Decode>
    auto load(Decode decode) const -> Loaded<typename std::invoke_result_t<Decode, std::string_view>::value_type> {
        Loaded<typename std::invoke_result_t<Decode, std::string_view>::value_type> loaded;
        Read file = read();
        loaded.status = file.status;
        loaded.errnoCode = file.errnoCode;
        loaded.why = std::move(file.why);
        loaded.foreign = std::move(file.foreign);
        if (file.status != Status::read) return loaded;
        loaded.value = decode(std::string_view(file.bytes));
        loaded.status = loaded.value ? Status::decoded : Status::undecodable;
        return loaded;
    }

    // Renames the file (a link itself, not its target) to "<name>.<tag>-<UTC stamp>", with
    // "-1", "-2"... when that name is taken, and makes a regular file of ours private. Returns
    // the new path. Throws std::system_error (ENOENT when the file is gone; ForeignFolderError,
    // having moved nothing, in a foreign folder).
    std::filesystem::path setAside(std::string_view tag) const;

    // Creates the folder (0700) when missing and replaces the file atomically with `bytes`
    // (0600). Throws std::system_error (ForeignFolderError in a foreign folder, before anything
    // is made); the file is then as it was.
    void write(std::string_view bytes) const;

private:
    Read readTrusted() const;

    std::filesystem::path file_;
    std::size_t maxBytes_;
};

}  // namespace quil
