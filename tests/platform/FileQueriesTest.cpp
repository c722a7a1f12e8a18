// The small questions about one path, asked following a link and not, the removal of
// one file, and the error every file primitive answers with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/FileError.h"
#include "platform/posix/FileQueries.h"
#include "support/AnotherUser.h"
#include "support/ScopedTempFolder.h"

namespace {

using Posix::Links;

// Each test gets a fresh folder holding one of each kind of entry. These are a regular file, a
// folder, a FIFO, links to the file and to the folder, and a link to "missing", a name no test
// creates.
class FileQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteWholeFile(dir / "file", "bytes"));
        ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link-to-file").c_str()), 0);
        ASSERT_EQ(::symlink((dir / "folder").c_str(), (dir / "link-to-folder").c_str()), 0);
        ASSERT_EQ(::symlink((dir / "missing").c_str(), (dir / "dangling").c_str()), 0);
    }

    ScopedTempFolder dir;
};

// With Links::Refuse a link is judged as itself. So link-to-file exists but is neither regular nor
// a folder. The dangling link exists with Refuse but not with Follow. "file/below" passes through
// a regular file, so nothing answers true for it.
TEST_F(FileQueriesTest, EachKindOfEntryAnswersAsItselfOrAsWhatItsLinkLeadsTo) {
    const struct {
        const char* name;
        Links links;
        bool exists, folder, regular;
    } cases[] = {
        {"file", Links::Refuse, true, false, true},
        {"file", Links::Follow, true, false, true},
        {"folder", Links::Refuse, true, true, false},
        {"folder", Links::Follow, true, true, false},
        {"fifo", Links::Follow, true, false, false},
        {"link-to-file", Links::Follow, true, false, true},
        {"link-to-file", Links::Refuse, true, false, false},
        {"link-to-folder", Links::Follow, true, true, false},
        {"link-to-folder", Links::Refuse, true, false, false},
        {"dangling", Links::Follow, false, false, false},
        {"dangling", Links::Refuse, true, false, false},
        {"missing", Links::Follow, false, false, false},
        {"file/below", Links::Follow, false, false, false},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        const char* how = c.links == Links::Follow ? " (following a link)" : " (a link as itself)";
        EXPECT_EQ(Posix::Exists(path, c.links), c.exists) << c.name << how;
        EXPECT_EQ(Posix::IsFolder(path, c.links), c.folder) << c.name << how;
        EXPECT_EQ(Posix::IsRegularFile(path, c.links), c.regular) << c.name << how;
        // A FIFO nobody writes to is not waited on.
        EXPECT_EQ(Posix::IsReadableFile(path, c.links), c.regular) << c.name << how;
    }
}

// Root reads every file: as root, the question goes to another user.
TEST_F(FileQueriesTest, AFileThisProcessMayNotReadIsARegularFileButNotAReadableOne) {
    const std::string file = dir / "file";
    const auto regularButUnreadable = [&] {
        return Posix::IsRegularFile(file, Links::Follow) && !Posix::IsReadableFile(file, Links::Follow);
    };
    // Without root, mode 0200 takes away read permission from the owner. Root ignores that, so the
    // root branch makes the folder 0755 and leaves the file 0600. Another user can then reach the
    // file but not read it.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
        EXPECT_TRUE(regularButUnreadable());
        return;
    }
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_TRUE(AnotherUserCan(regularButUnreadable));
}

// Removing a link removes the name only, and the file it pointed to keeps "bytes". A dangling link
// can be removed too. A second removal of the same name reports ENOENT. A folder is refused with
// EISDIR and stays in place.
TEST_F(FileQueriesTest, RemovingAFileTakesTheNameAndNothingElse) {
    EXPECT_TRUE(Posix::RemoveFile(dir / "link-to-file").Ok());
    EXPECT_FALSE(Posix::Exists(dir / "link-to-file", Links::Refuse));
    EXPECT_EQ(ReadWholeFile(dir / "file"), "bytes");
    EXPECT_TRUE(Posix::RemoveFile(dir / "dangling").Ok());
    EXPECT_FALSE(Posix::Exists(dir / "dangling", Links::Refuse));
    EXPECT_TRUE(Posix::RemoveFile(dir / "file").Ok());
    EXPECT_FALSE(Posix::Exists(dir / "file", Links::Refuse));
    EXPECT_EQ(Posix::RemoveFile(dir / "file").Code(), ENOENT);
    EXPECT_EQ(Posix::RemoveFile(dir / "folder").Code(), EISDIR);
    EXPECT_TRUE(Posix::IsFolder(dir / "folder", Links::Refuse));
}

TEST_F(FileQueriesTest, AResolvedPathFollowsEveryLinkAndStep) {
    // The temporary folder's own path may run through links, so the expected result is built from
    // its resolved form and not from dir.Path() as written.
    const Posix::FileErrorOr<std::string> real = Posix::ResolvedPath(dir.Path());
    ASSERT_TRUE(real.Ok()) << real.Error().Words();
    // link-to-folder leads to dir/folder, and ".." from there returns to dir. The result is the
    // real folder path followed by "/file".
    const Posix::FileErrorOr<std::string> throughLink = Posix::ResolvedPath(dir / "link-to-folder/../file");
    ASSERT_TRUE(throughLink.Ok()) << throughLink.Error().Words();
    EXPECT_EQ(*throughLink, *real + "/file");
    EXPECT_EQ(Posix::ResolvedPath(dir / "dangling").Error().Code(), ENOENT);
}

// A failure always carries a code that can be told: none is lost on the way.
TEST(FileError, AFailureCarriesItsCodeAndItsWords) {
    EXPECT_TRUE(Posix::FileError().Ok());
    EXPECT_EQ(Posix::FileError().Words(), "");
    EXPECT_EQ(Posix::FileError(ENOENT).Words(), std::strerror(ENOENT));
    // With errno at 0, FromErrno is expected to give EIO, so a failure read from errno never looks
    // like success. In the same way, a FileErrorOr built from a successful FileError holds no
    // value and reports EIO.
    errno = 0;
    EXPECT_EQ(Posix::FileError::FromErrno().Code(), EIO);
    errno = EACCES;
    EXPECT_EQ(Posix::FileError::FromErrno().Code(), EACCES);
    const Posix::FileErrorOr<int> unsaid = Posix::FileError();
    EXPECT_FALSE(unsaid.Ok());
    EXPECT_EQ(unsaid.Error().Code(), EIO);
    const Posix::FileErrorOr<int> value = 7;
    ASSERT_TRUE(value.Ok());
    EXPECT_EQ(*value, 7);
}

}  // namespace
