// Reading both version-file generations: round trips, every field's limits, truncation
// and corruption at every byte, untrusted names and counts.
#include <gtest/gtest.h>

#include "VersionFixtures.h"
#include "engine/gamedata/GameVersion4.h"
#include "engine/gamedata/GameVersion5.h"
#include "support/RequiredEnvironment.h"
#include "support/TempDir.h"

using namespace VersionWriter;

namespace {

// A ver4 file: the raw folder list compressed at level 9 behind the version, then wrapped by
// Wrap4.
std::string Ver4(const std::string& version, const std::string& rawList) {
    return Wrap4(Body4(version, Compress(rawList, 9)));
}

// A ver5 file: block A holds the version and the compressed list, and Wrap5 joins it with a
// signature over exactly those bytes made with the sample private key.
std::string Ver5(const std::string& version, const std::string& rawList) {
    const std::string blockA = BlockA5(version, Compress(rawList, 9));
    return Wrap5(blockA, Sign5(blockA, SamplePrivateKey()));
}

// Signs a block A built by hand, so malformed fields sit behind a valid signature and the reader
// must refuse them on their own terms.
std::string Signed5(const std::string& blockA) { return Wrap5(blockA, Sign5(blockA, SamplePrivateKey())); }

// A raw ver4 folder list: one folder, one content record with the given name.
std::string RawList4(const std::string& folder, const std::string& name, std::uint32_t contentCount = 1) {
    // The content count is written as given, not counted, so tests can claim zero or far more
    // records than follow.
    return U32(1) + U32(0) + Framed(folder) + U32(contentCount) + Framed(name) + U32(7) + U32(0) + "\x03";
}

// The same layout as RawList4, except for a 32-byte field filled with 'h' where ver4 has a
// four-byte word.
std::string RawList5(const std::string& folder, const std::string& name, std::uint32_t contentCount = 1) {
    return U32(1) + U32(0) + Framed(folder) + U32(contentCount) + Framed(name) + U32(7) + std::string(32, 'h') +
           "\x03";
}

// Composes with compression level 9 and the sample key, signing ver5 files and leaving ver4
// unsigned.
std::string Compose(const Model& model, int format) { return VersionWriter::Compose(model, format, 9, SamplePrivateKey()); }

}  // namespace

TEST(VersionFile, RoundTripOfBothFormatsKeepsEveryField) {
    // The round trip below expects this model to carry version "5.2.17" and a first folder "/bin/"
    // holding one file before the second is added.
    Model model = OneFileModel();
    FileEntry second;
    second.name = "b.pak";
    second.flags = 0x81;
    FillHashes(PatternBytes(0x8001, 1), second);
    model.folders[0].files.push_back(second);
    // The second file goes both into /bin/ and into a new root folder, giving two folders and 1 +
    // 1 + 1 = 3 contents.
    model.folders.push_back(FolderEntry {"/", {second}});
    for (int format : {4, 5}) {
        SCOPED_TRACE(format);
        RefPtr<Game::IGameVersion> version = ParseVersion(format, Compose(model, format));
        ASSERT_TRUE(version);
        EXPECT_EQ(String(version->GetVersion()).Std(), "5.2.17");
        ASSERT_EQ(version->GetFolders().Size(), 2u);
        EXPECT_EQ(version->GetContentCount(), 3);
        const Game::GameFolder& bin = *version->GetFolders()[0];
        EXPECT_EQ(bin.name.Std(), "/bin/");
        ASSERT_EQ(bin.contents.Size(), 2u);
        EXPECT_EQ(bin.contents[1]->name.Std(), "b.pak");
        EXPECT_EQ(bin.contents[1]->size, 0x8001u);
        EXPECT_EQ(bin.contents[1]->Flags(), 0x81);
        // Each generation keeps its own hashes: ver4 a CRC, ver5 a full and a quick MD5 of 16
        // bytes each.
        if (format == 4) {
            EXPECT_EQ(static_cast<const Game::Content4&>(*bin.contents[1]).crc, second.crc);
        } else {
            const auto& content = static_cast<const Game::Content5&>(*bin.contents[1]);
            EXPECT_EQ(0, memcmp(content.fullMd5, second.md5, 16));
            EXPECT_EQ(0, memcmp(content.quickMd5, second.quickMd5, 16));
        }
    }
}

TEST(VersionFile, LoadReadsTheFileUnderTheRootAndRefusesTheOtherGeneration) {
    TempDir tree;
    for (int format : {4, 5}) {
        SCOPED_TRACE(format);
        tree.WriteFile("Profiles/game.version", Compose(OneFileModel(), format));
        EXPECT_TRUE(LoadVersion(format, tree.Path()));
        // 9 - format swaps 4 and 5, so each file is also offered to the other generation's reader,
        // which must refuse it.
        EXPECT_FALSE(LoadVersion(9 - format, tree.Path()));
    }
    // A root whose folder does not exist loads nothing.
    EXPECT_FALSE(LoadVersion(5, tree.Path() + "missing/"));
}

TEST(VersionFile, EveryTruncationFails) {
    for (int format : {4, 5}) {
        SCOPED_TRACE(format);
        const std::string bytes = Compose(OneFileModel(), format);
        // The full file must load first, so the failures below come from truncation and not from a
        // broken fixture.
        ASSERT_TRUE(ParseVersion(format, bytes));
        // Every proper prefix, from the empty one up to all but the last byte, must fail.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            EXPECT_FALSE(ParseVersion(format, bytes.substr(0, length))) << length;
        }
    }
}

TEST(VersionFile, EveryChangedByteFailsExceptUnreadPadding) {
    for (int format : {4, 5}) {
        SCOPED_TRACE(format);
        const std::string bytes = Compose(OneFileModel(), format);
        // "ver4" ends with three bytes nobody reads.
        const std::size_t checked = format == 4 ? bytes.size() - 3 : bytes.size();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::string changed = bytes;
            // XOR with the nonzero 0x5A always changes the byte at i.
            changed[i] = static_cast<char>(changed[i] ^ 0x5A);
            // Parsing may only succeed when the changed byte is in ver4's unread tail; for ver5
            // checked equals the size, so every change fails, signature bytes included.
            EXPECT_EQ(static_cast<bool>(ParseVersion(format, changed)), i >= checked) << i;
        }
    }
}

TEST(VersionFile, Ver4FieldLimits) {
    const std::string list = RawList4("/bin/", "a.dll");
    const std::string good = Ver4("1.0", list);
    // Replaces the file's last 24 bytes with a zero word, the case named "no hash" below.
    const std::string hashless = good.substr(0, good.size() - 24) + std::string("\0\0\0\0", 4);
    std::string negative = good;
    // Both variants change only the byte four from the end; the case names say what each one
    // stands for.
    negative[negative.size() - 4] = static_cast<char>(0x80);
    std::string oversized = good;
    oversized[oversized.size() - 4] = 0x7F;
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"good", good, true},
        {"version 4095", Ver4(std::string(4095, 'v'), list), true},
        {"version 0", Ver4("", list), false},
        {"version 4096", Ver4(std::string(4096, 'v'), list), false},
        {"wrong magic", Wrap4("ver5" + Body4("1.0", Compress(list, 9)).substr(4)), false},
        {"no hash", hashless, false},
        {"negative hash length", negative, false},
        {"hash longer than file", oversized, false},
        {"list length past body", Wrap4("ver4" + Framed("1.0") + U32(1000) + Compress(list, 9)), false},
        {"garbage list", Wrap4(Body4("1.0", "not zlib data")), false},
        {"no folders", Ver4("1.0", U32(0)), true},
        {"empty folder", Ver4("1.0", RawList4("/bin/", "a.dll", 0)), false},
        {"empty name", Ver4("1.0", RawList4("/bin/", "")), false},
        {"name 4096", Ver4("1.0", RawList4("/bin/", std::string(4096, 'n'))), false},
        {"folder count too large", Ver4("1.0", U32(0xFFFFFFFF) + list.substr(4)), false},
        {"content count too large", Ver4("1.0", RawList4("/bin/", "a.dll", 0xFFFFFFFF)), false},
        {"short record", Ver4("1.0", list.substr(0, list.size() - 1)), false},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(ParseVersion(4, c.bytes)), c.loads) << c.what;

    // The version bytes hold a NUL followed by more text; the version read stops at the NUL.
    RefPtr<Game::IGameVersion> cut = ParseVersion(4, Ver4(std::string("1.0\0tail", 8), list));
    ASSERT_TRUE(cut);
    EXPECT_EQ(String(cut->GetVersion()).Std(), "1.0");
}

TEST(VersionFile, Ver5FieldLimits) {
    const std::string list = Compress(RawList5("/bin/", "a.dll"), 9);
    const std::string blockA = BlockA5("1.0", list);
    const std::string signature = Sign5(blockA, SamplePrivateKey());
    std::string otherKeySignature = signature;
    // One flipped bit stands for a signature made with another key, which must not verify.
    otherKeySignature[5] ^= 1;
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"good", Wrap5(blockA, signature), true},
        {"bytes after the signature", Wrap5(blockA, signature) + "rest", true},
        {"empty version and names", Ver5("", RawList5("", "")), true},
        {"empty block A", Wrap5("", signature), false},
        {"empty signature", Wrap5(blockA, ""), false},
        {"bad signature", Wrap5(blockA, otherKeySignature), false},
        {"block A length past file", U32(0xA00000) + blockA, false},
        {"block A length over limit", U32(0xA00001) + blockA, false},
        {"wrong magic", Signed5("ver4" + blockA.substr(4)), false},
        {"version past block", Signed5("ver5" + U32(100) + "1.0"), false},
        {"list past block", Signed5("ver5" + Framed("1.0") + U32(list.size() + 1) + list), false},
        {"garbage list", Signed5(BlockA5("1.0", "not zlib")), false},
        {"no folders", Ver5("1.0", U32(0)), true},
        {"empty folder", Ver5("1.0", RawList5("/bin/", "a.dll", 0)), false},
        {"folder count too large", Ver5("1.0", U32(0xFFFFFFFF) + RawList5("/bin/", "a").substr(4)), false},
        {"dotdot name", Ver5("1.0", RawList5("/bin/", "../../etc/passwd")), false},
        {"dotdot folder", Ver5("1.0", RawList5("/../", "a")), false},
        {"absolute name", Ver5("1.0", RawList5("", "//etc/passwd")), false},
        {"backslash dotdot", Ver5("1.0", RawList5("\\bin\\", "..\\x")), false},
        {"control character", Ver5("1.0", RawList5("/bin/", "a\nb")), false},
        {"delete character", Ver5("1.0", RawList5("/bin/", "a\x7F")), false},
        {"drive name", Ver5("1.0", RawList5("", "C:x")), false},
        {"backslash separators", Ver5("1.0", RawList5("\\bin\\", "sub\\a.dll")), true},
        {"the root's own folder", Ver5("1.0", RawList5("/", "a.dll")), true},
        {"separators only", Ver5("1.0", RawList5("\\", "\\")), false},
        {"dots inside a name", Ver5("1.0", RawList5("/bin/", "a..b")), true},
        {"a ver4 file", Ver4("1.0", RawList4("/bin/", "a")), false},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(ParseVersion(5, c.bytes)), c.loads) << c.what;
    // The ver4 reader must refuse a ver5 file as well.
    EXPECT_FALSE(ParseVersion(4, Wrap5(blockA, signature)));
}

TEST(VersionFile, Ver5BlockOfExactlyTheLimitIsAccepted) {
    const std::string head = BlockA5("1.0", Compress(RawList5("/bin/", "a.dll"), 9));
    // Pads block A with 'r' to exactly 0xA00000 bytes; with the over-limit case above this shows
    // the limit is inclusive and that bytes after the list inside block A are accepted.
    const std::string blockA = head + std::string(0xA00000 - head.size(), 'r');
    EXPECT_TRUE(ParseVersion(5, Signed5(blockA)));
}

TEST(VersionFile, SignatureMadeByTheOpenSslCommandLineVerifies) {
    TempDir temp;
    const std::string blockA = BlockA5("1.0", Compress(RawList5("/bin/", "a.dll"), 9));
    temp.WriteFile("blockA", blockA);
    // Signs block A with the command-line tool using an MD5 digest, PSS padding and an 8-byte
    // salt, so a signature not made by Sign5 must also verify.
    if (!RunProgram({"openssl", "dgst", "-md5", "-sign", SAMPLE_VERSION_PRIVATE_KEY, "-keyform", "DER", "-sigopt",
                     "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:8", "-out", temp / "sig", temp / "blockA"})) {
        SKIP_UNLESS_REQUIRED("no openssl command");
    }
    EXPECT_TRUE(ParseVersion(5, Wrap5(blockA, temp.ReadFile("sig"))));
}

TEST(VersionFile, MaskKeepsOnlyContentsWithAllItsBits) {
    Model model = OneFileModel();
    model.folders[0].files[0].flags = 1;  // not in the minimal set
    FileEntry minimal = model.folders[0].files[0];
    minimal.name = "m.dll";
    minimal.flags = 0xFE;  // negative as a signed byte, bit 1 set
    model.folders[0].files.push_back(minimal);
    // The /data/ folder holds a copy of the flags-1 file, so under mask 2 it stays present but
    // empty.
    model.folders.push_back(FolderEntry {"/data/", {model.folders[0].files[0]}});
    for (int format : {4, 5}) {
        SCOPED_TRACE(format);
        // With mask 0 every content is kept; with mask 2 only contents whose flags include bit 1
        // are kept, here only m.dll of the three.
        RefPtr<Game::IGameVersion> all = ParseVersion(format, Compose(model, format), "/x/", 0);
        ASSERT_TRUE(all);
        EXPECT_EQ(all->GetContentCount(), 3);
        RefPtr<Game::IGameVersion> minimalSet = ParseVersion(format, Compose(model, format), "/x/", 2);
        ASSERT_TRUE(minimalSet);
        EXPECT_EQ(minimalSet->GetContentCount(), 1);
        ASSERT_EQ(minimalSet->GetFolders().Size(), 2u);
        EXPECT_EQ(minimalSet->GetFolders()[0]->contents[0]->name.Std(), "m.dll");
        EXPECT_TRUE(minimalSet->GetFolders()[1]->contents.Empty());
    }
}

TEST(VersionFile, InflatedListBeyondTheCapIsRefused) {
    // Millions of valid but dropped records: small on disk, huge inflated.
    const std::string record = Framed("x") + U32(1) + U32(0) + std::string(1, '\0');
    // Sixteen records more than fit within the cap, so the inflated list exceeds
    // kMaxFolderListBytes even though each record alone is valid.
    const std::size_t records = (Game::kMaxFolderListBytes / record.size()) + 16;
    std::string raw = U32(1) + U32(0) + Framed("/") + U32(static_cast<std::uint32_t>(records));
    // Reserves once, avoiding repeated reallocation while millions of records are appended.
    raw.reserve(raw.size() + records * record.size());
    for (std::size_t i = 0; i < records; ++i) raw += record;
    // The file is refused although every record would be dropped by the mask, so the cap applies
    // to the inflated bytes and not to the contents kept.
    EXPECT_FALSE(ParseVersion(4, Ver4("1.0", raw), "/x/", 2));
}
