// Opening files that must be regular ones: what else may stand at the name (a folder, a
// FIFO nobody writes to, a device, a link), and reads that stop at a cap.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/RegularFile.h"
#include "support/LinkBait.h"
#include "support/ScopedTempFolder.h"

namespace {

using Posix::Links;

// Three outcomes a capped read can end in, so each case names what it expects in one field instead
// of checking Ok and cut separately.
enum class ReadOutcome { Failed, Whole, Cut };

// Any error gives Failed whatever else the result holds; only a successful read looks at cut,
// which picks Cut over Whole.
ReadOutcome OutcomeOf(const Posix::FileErrorOr<Posix::FileBytes>& read) {
    if (!read.Ok()) return ReadOutcome::Failed;
    return read->cut ? ReadOutcome::Cut : ReadOutcome::Whole;
}

class RegularFileTest : public ::testing::Test {
protected:
    // Each test gets these names fresh in its own temporary folder: a five-byte regular file, a
    // folder, a FIFO with no writer, a link to the file and a link to the FIFO.
    void SetUp() override {
        ASSERT_TRUE(WriteWholeFile(dir / "file", "bytes"));
        ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
        // A FIFO nobody writes to: a plain open for reading would wait for ever.
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        // symlink takes the target first and the new name second; both links lead to absolute
        // paths inside the temporary folder.
        ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
        ASSERT_EQ(::symlink((dir / "fifo").c_str(), (dir / "link-to-fifo").c_str()), 0);
    }

    ScopedTempFolder dir;
};

TEST_F(RegularFileTest, OnlyARegularFileOpensAndNothingBlocks) {
    const struct {
        std::string path;
        Links links;
        int error;  // 0: opens
    } cases[] = {
        {dir / "file", Links::Refuse, 0},
        {dir / "link", Links::Follow, 0},
        {dir / "link", Links::Refuse, ELOOP},
        {dir / "folder", Links::Follow, EISDIR},
        {dir / "fifo", Links::Follow, EINVAL},
        {dir / "link-to-fifo", Links::Follow, EINVAL},
        {"/dev/null", Links::Follow, EINVAL},
        {dir / "missing", Links::Follow, ENOENT},
    };
    for (const auto& c : cases) {
        // Zeroed, so a failed open leaves a known value; it is only read below when the case
        // expects the open to succeed.
        struct stat info {};
        const Posix::FileErrorOr<Posix::UniqueFd> file = Posix::OpenRegularFile(c.path.c_str(), c.links, &info);
        // An expected success has error 0, so this one check covers failures and successes alike.
        EXPECT_EQ(file.Error().Code(), c.error) << c.path;
        // Ok is checked too, so a wrong failure, already reported above, does not go on to call
        // Get on an empty result.
        if (c.error == 0 && file.Ok()) {
            EXPECT_GE(file->Get(), 0) << c.path;
            // Five is the length of "bytes" from SetUp, so the stat must describe the file itself,
            // and for "link" with Follow the file the link leads to.
            EXPECT_EQ(info.st_size, 5) << c.path;
            // The descriptor must carry close-on-exec, so it is not inherited by a program started
            // with exec.
            EXPECT_NE(::fcntl(file->Get(), F_GETFD) & FD_CLOEXEC, 0) << c.path;
        }
    }
}

TEST_F(RegularFileTest, AReadIsWholeOrCutAtTheCap) {
    // 300000 bytes lie between the two caps used on it, 100000 and 1 << 20 (1048576), so the same
    // file gives both a Cut and a Whole read.
    const std::string big = PatternBytes(300000, 7);
    ASSERT_TRUE(WriteWholeFile(dir / "big", big));
    ASSERT_TRUE(WriteWholeFile(dir / "empty", ""));
    // A cap equal to the size still reads Whole, as with cap 5 on "file"; only a longer file is
    // Cut, so cap 0 on "file" is Cut with no bytes while cap 10 on "empty" is Whole.
    const struct {
        std::string name;
        std::size_t cap;
        ReadOutcome outcome;
        std::string bytes;
    } cases[] = {
        {"file", 10, ReadOutcome::Whole, "bytes"},
        {"file", 5, ReadOutcome::Whole, "bytes"},
        {"file", 4, ReadOutcome::Cut, "byte"},
        {"file", 0, ReadOutcome::Cut, ""},
        {"empty", 10, ReadOutcome::Whole, ""},
        {"big", 1 << 20, ReadOutcome::Whole, big},
        {"big", 100000, ReadOutcome::Cut, big.substr(0, 100000)},
        {"fifo", 10, ReadOutcome::Failed, ""},
        {"folder", 10, ReadOutcome::Failed, ""},
        {"missing", 10, ReadOutcome::Failed, ""},
    };
    for (const auto& c : cases) {
        const Posix::FileErrorOr<Posix::FileBytes> read = Posix::ReadRegularFile((dir / c.name).c_str(), Links::Follow, c.cap);
        EXPECT_EQ(OutcomeOf(read), c.outcome) << c.name << " " << c.cap;
        // A failed read is compared as an empty string, so every case can list its expected bytes
        // in the same field.
        EXPECT_EQ(read.Ok() ? read->bytes : std::string(), c.bytes) << c.name << " " << c.cap;
    }
    // With Refuse, the link from SetUp fails with ELOOP as in the open test, so the read passes
    // the link rule through.
    const Posix::FileErrorOr<Posix::FileBytes> link = Posix::ReadRegularFile((dir / "link").c_str(), Links::Refuse, 10);
    EXPECT_EQ(OutcomeOf(link), ReadOutcome::Failed);
    EXPECT_EQ(link.Error().Code(), ELOOP);
}

TEST_F(RegularFileTest, AFileOpenedToWriteIsNeverReachedThroughALink) {
    // planted.log is laid as a link toward dir/etc/shadow; the open must refuse it with ELOOP even
    // with O_CREAT, and the bait's own checks must then both hold.
    const LinkBait bait(dir / "etc/shadow", dir / "planted.log");
    EXPECT_EQ(Posix::OpenRegularFileToWrite((dir / "planted.log").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644).Error().Code(),
              ELOOP);
    EXPECT_TRUE(bait.Untouched());
    EXPECT_TRUE(bait.LeftAlone());
    // A FIFO without a reader does not hold the open either.
    EXPECT_FALSE(Posix::OpenRegularFileToWrite((dir / "fifo").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644).Ok());

    // Opening twice checks that the second open reaches the existing file rather than failing or
    // emptying it: the file must end as both lines in order.
    for (const char* line : {"one\n", "two\n"}) {
        const Posix::FileErrorOr<Posix::UniqueFd> fd =
            Posix::OpenRegularFileToWrite((dir / "new.log").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0640);
        ASSERT_TRUE(fd.Ok()) << fd.Error().Words();
        // Each line, "one\n" and "two\n", is 4 bytes long.
        ASSERT_EQ(::write(fd->Get(), line, 4), 4);
    }
    EXPECT_EQ(ReadWholeFile(dir / "new.log"), "one\ntwo\n");
}

}  // namespace
