#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilStateFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace {

using platform::testing::TempDir;
using quil::QuilStateFile;
using Status = QuilStateFile::Status;
namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& bytes, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    std::ofstream(file, std::ios::binary) << bytes;
    fs::permissions(file, perms);
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::optional<int> decodeNumber(std::string_view bytes) {
    if (bytes.empty() || bytes.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return std::stoi(std::string(bytes));
}

TEST(StateFile, ReadsOnlyAFileItCanTrustAndSaysWhyNot) {
    TempDir dir;
    put(dir / "ok.json", "12");
    put(dir / "shared.json", "12", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
    put(dir / "big.json", std::string(64, '1'));
    fs::create_symlink(dir / "ok.json", dir / "link.json");
    fs::create_directory(dir / "folder.json");
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);

    struct Case {
        const char* name;
        Status status;
        const char* why;
    };
    for (const auto& c : {Case{"ok.json", Status::read, ""}, Case{"missing.json", Status::missing, ""},
                          Case{"shared.json", Status::refused, "other users may write to it"},
                          Case{"big.json", Status::refused, "it is larger than 32 bytes"},
                          Case{"link.json", Status::refused, "it is a symbolic link"},
                          Case{"folder.json", Status::notRegular, ""},
                          Case{"fifo.json", Status::notRegular, ""}}) {
        const auto read = QuilStateFile(dir / c.name, 32).read();  // a FIFO must not block
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(read.why, c.why) << c.name;
        EXPECT_EQ(read.bytes, c.status == Status::read ? "12" : "") << c.name;
    }
}

TEST(StateFile, LoadHandsTheBytesToTheDecoderAndTellsWhatMustBeSetAside) {
    TempDir dir;
    put(dir / "good.json", "41");
    put(dir / "bad.json", "forty-one");
    fs::create_symlink(dir / "good.json", dir / "link.json");

    const auto good = QuilStateFile(dir / "good.json").load(decodeNumber);
    EXPECT_EQ(good.status, Status::decoded);
    EXPECT_EQ(good.value, 41);
    EXPECT_FALSE(good.shouldSetAside());

    const auto bad = QuilStateFile(dir / "bad.json").load(decodeNumber);
    EXPECT_EQ(bad.status, Status::undecodable);
    EXPECT_FALSE(bad.value);
    EXPECT_TRUE(bad.shouldSetAside());
    EXPECT_EQ(bad.asideTag(), "corrupt");

    const auto link = QuilStateFile(dir / "link.json").load(decodeNumber);
    EXPECT_EQ(link.status, Status::refused);
    EXPECT_TRUE(link.shouldSetAside());
    EXPECT_EQ(link.asideTag(), "refused");

    EXPECT_FALSE(QuilStateFile(dir / "none.json").load(decodeNumber).shouldSetAside());
}

TEST(StateFile, SetAsideKeepsTheBytesUnderATaggedNameAndNeverReplacesOne) {
    TempDir dir;
    const QuilStateFile file(dir / "state.json");
    put(file.path(), "first");
    const auto first = file.setAside("corrupt");
    put(file.path(), "second");
    const auto second = file.setAside("corrupt");

    EXPECT_NE(first, second);
    EXPECT_TRUE(first.filename().string().starts_with("state.json.corrupt-")) << first;
    EXPECT_EQ(contents(first), "first");
    EXPECT_EQ(contents(second), "second");
    EXPECT_FALSE(fs::exists(file.path()));

    try {
        file.setAside("corrupt");
        FAIL() << "a missing file cannot be set aside";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
}

TEST(StateFile, WriteCreatesAPrivateFolderAndReplacesTheFileWhole) {
    TempDir dir;
    const QuilStateFile file(dir / "a" / "b" / "state.json");
    file.write("1");
    file.write("22");

    EXPECT_EQ(contents(file.path()), "22");
    EXPECT_EQ(fs::status(file.path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dir / "a" / "b").permissions(), fs::perms::owner_all);
    EXPECT_EQ(file.load(decodeNumber).value, 22);
    // Nothing but the file itself is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a" / "b"), fs::directory_iterator()), 1);

    // A write that cannot happen throws (here the folder is a file).
    put(dir / "plain", "x");
    EXPECT_THROW(QuilStateFile(dir / "plain" / "state.json").write("333"), std::system_error);
    EXPECT_EQ(contents(dir / "plain"), "x");
}

}  // namespace
