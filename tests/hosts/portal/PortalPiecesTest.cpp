// The pieces of the portal path that need no desktop: the kept restore token
// and reading cursor metadata that a stream may fill badly.
#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/portal/BufferContents.h"
#include "hosts/portal/CursorMetadata.h"
#include "hosts/portal/RestoreTokenStore.h"

namespace {

using platform::HostFrame;
using platform::portal::CursorMetadata;
using platform::portal::RestoreTokenStore;

class TokenDirectory : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(mkdtemp(directory_), nullptr); }
    void TearDown() override { std::system((std::string("rm -rf ") + directory_).c_str()); }
    std::string Path(const char* name) const { return std::string(directory_) + "/" + name; }

    char directory_[32] = "/tmp/skyrift-tokens.XXXXXX";
};

TEST_F(TokenDirectory, ATokenIsKeptForTheUserAloneAndReadBack) {
    const RestoreTokenStore store(Path("state/velmar/token"));
    EXPECT_EQ(store.Load(), "");
    ASSERT_TRUE(store.Save("abc-DEF_123"));
    EXPECT_EQ(store.Load(), "abc-DEF_123");
    struct stat info {};
    ASSERT_EQ(stat(store.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Path("state/velmar").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(store.Save("second"));
    EXPECT_EQ(store.Load(), "second");
}

TEST_F(TokenDirectory, FilesThatAreNotOursOrNotATokenAreIgnored) {
    struct Case {
        const char* name;
        const char* content;
        mode_t mode;
    } cases[] = {
        {"readable by others", "token\n", 0644},
        {"spaces inside", "two words\n", 0600},
        {"control characters", "tok\x01en", 0600},
        {"empty", "", 0600},
    };
    for (const Case& c : cases) {
        const std::string path = Path("case");
        unlink(path.c_str());
        std::ofstream(path) << c.content;
        chmod(path.c_str(), c.mode);
        EXPECT_EQ(RestoreTokenStore(path).Load(), "") << c.name;
    }
    std::ofstream(Path("target")) << "token\n";
    chmod(Path("target").c_str(), 0600);
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    EXPECT_EQ(RestoreTokenStore(Path("link")).Load(), "") << "a symbolic link";
    EXPECT_FALSE(RestoreTokenStore(Path("other")).Save("bad token"));
    EXPECT_FALSE(RestoreTokenStore(Path("other")).Save(std::string(5000, 'x')));
}

// The folder is the user's own real one: a symbolic link to another, or a
// folder that someone else owns or may write into, is neither read nor
// written.
TEST_F(TokenDirectory, AFolderThatIsNotTheUsersOwnIsNotUsed) {
    ASSERT_EQ(mkdir(Path("real").c_str(), 0700), 0);
    ASSERT_TRUE(RestoreTokenStore(Path("real/token")).Save("kept"));
    ASSERT_EQ(symlink(Path("real").c_str(), Path("linked").c_str()), 0);
    EXPECT_EQ(RestoreTokenStore(Path("linked/token")).Load(), "");
    EXPECT_FALSE(RestoreTokenStore(Path("linked/token")).Save("planted"));
    EXPECT_EQ(RestoreTokenStore(Path("real/token")).Load(), "kept");

    ASSERT_EQ(mkdir(Path("shared").c_str(), 0700), 0);
    ASSERT_EQ(chmod(Path("shared").c_str(), 0777), 0);
    EXPECT_FALSE(RestoreTokenStore(Path("shared/token")).Save("planted"));

    if (geteuid() == 0) {  // only root can give a folder away
        ASSERT_EQ(mkdir(Path("theirs").c_str(), 0700), 0);
        ASSERT_EQ(chown(Path("theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(RestoreTokenStore(Path("theirs/token")).Save("planted"));
        EXPECT_EQ(RestoreTokenStore(Path("theirs/token")).Load(), "");
    }
}

// A buffer's chunk says where the image lies; only one whose every row is
// inside the chunk's data, and that inside the block, is read.
TEST(BufferImage, OnlyAWholeImageInsideTheBlockIsLocated) {
    struct Case {
        const char* what;
        uint32_t maxsize;
        uint32_t offset;
        uint32_t size;
        int32_t stride;
        uint32_t flags;
        bool found;
    };
    // 4 x 3 pixels of 4 bytes: 48 bytes at a stride of 16.
    const Case cases[] = {
        {"just fits", 64, 16, 48, 16, 0, true},
        {"the stride the width gives", 48, 0, 48, 0, 0, true},
        {"a negative stride is none", 48, 0, 48, -16, 0, true},
        {"wider rows", 128, 0, 100, 32, 0, true},
        {"one byte short", 64, 16, 47, 16, 0, false},
        {"the chunk claims more than the block", 48, 16, 48, 16, 0, false},
        {"an offset past the block", 48, 4000, 48, 16, 0, false},
        {"rows narrower than the image", 64, 0, 64, 12, 0, false},
        {"a stride that overflows", 64, 0, 64, 0x7FFFFFFF, 0, false},
        {"marked corrupted", 64, 0, 48, 16, SPA_CHUNK_FLAG_CORRUPTED, false},
        {"an empty chunk", 64, 0, 0, 16, 0, false},
    };
    std::vector<uint8_t> memory(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spa_chunk chunk{c.offset, c.size, c.stride, static_cast<int32_t>(c.flags)};
        spa_data data{};
        data.maxsize = c.maxsize;
        data.data = memory.data();
        data.chunk = &chunk;
        spa_buffer buffer{};
        buffer.n_datas = 1;
        buffer.datas = &data;
        platform::portal::ImagePlace place;
        ASSERT_EQ(platform::portal::LocateImage(buffer, 4, 3, place), c.found);
        if (c.found) {
            EXPECT_EQ(place.pixels, memory.data() + c.offset);
            EXPECT_GE(place.stride, 16u);
        }
    }
    spa_buffer none{};
    platform::portal::ImagePlace place;
    EXPECT_FALSE(platform::portal::LocateImage(none, 4, 3, place));
}

TEST(RestoreTokenPath, TheStateDirectoryDecidesElseHome) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedState = oldState ? oldState : "";
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_STATE_HOME", "/state", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(RestoreTokenStore::DefaultPath(), "/state/velmar-skyrift/screencast-restore-token");
    setenv("XDG_STATE_HOME", "relative/ignored", 1);
    EXPECT_EQ(RestoreTokenStore::DefaultPath(), "/home/u/.local/state/velmar-skyrift/screencast-restore-token");
    unsetenv("XDG_STATE_HOME");
    unsetenv("HOME");
    EXPECT_EQ(RestoreTokenStore::DefaultPath(), "");
    if (oldState) setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

// A buffer with only a cursor metadata area of `size` bytes.
struct CursorBuffer {
    explicit CursorBuffer(size_t size) : bytes(size, 0) {
        meta.type = SPA_META_Cursor;
        meta.size = static_cast<uint32_t>(size);
        meta.data = bytes.data();
        buffer.n_metas = 1;
        buffer.metas = &meta;
    }
    spa_meta_cursor& Cursor() { return *reinterpret_cast<spa_meta_cursor*>(bytes.data()); }
    spa_meta_bitmap& Bitmap() { return *reinterpret_cast<spa_meta_bitmap*>(bytes.data() + sizeof(spa_meta_cursor)); }

    std::vector<uint8_t> bytes;
    spa_meta meta{};
    spa_buffer buffer{};
};

TEST(CursorMetadata, BadlyFilledMetadataGivesNoShapeAndReadsNothingOutside) {
    constexpr size_t kSize = sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + 8 * 8 * 4;
    struct Case {
        const char* name;
        void (*fill)(CursorBuffer&);
    } cases[] = {
        {"bitmap offset past the end", [](CursorBuffer& b) { b.Cursor().bitmap_offset = 1u << 30; }},
        {"bitmap offset inside the cursor", [](CursorBuffer& b) { b.Cursor().bitmap_offset = 4; }},
        {"image larger than the area",
         [](CursorBuffer& b) { b.Bitmap().size = SPA_RECTANGLE(64, 64); b.Bitmap().stride = 256; }},
        {"stride shorter than a row", [](CursorBuffer& b) { b.Bitmap().stride = 4; }},
        {"image offset past the end", [](CursorBuffer& b) { b.Bitmap().offset = 1u << 20; }},
        {"format we cannot read", [](CursorBuffer& b) { b.Bitmap().format = SPA_VIDEO_FORMAT_NV12; }},
        {"side beyond any cursor", [](CursorBuffer& b) { b.Bitmap().size = SPA_RECTANGLE(100000, 1); }},
    };
    for (const Case& c : cases) {
        CursorBuffer buffer(kSize);
        buffer.Cursor().id = 1;
        buffer.Cursor().position = SPA_POINT(5, 5);
        buffer.Cursor().bitmap_offset = sizeof(spa_meta_cursor);
        buffer.Bitmap().format = SPA_VIDEO_FORMAT_BGRA;
        buffer.Bitmap().size = SPA_RECTANGLE(8, 8);
        buffer.Bitmap().stride = 32;
        buffer.Bitmap().offset = sizeof(spa_meta_bitmap);
        c.fill(buffer);
        CursorMetadata cursor;
        HostFrame frame;
        cursor.Take(buffer.buffer, 100, 100, frame);
        EXPECT_FALSE(frame.shapeChanged) << c.name;
        EXPECT_FALSE(frame.pointer.Visible) << c.name << ": no image, nothing to show";
    }
}

// A place and a hot spot at opposite ends of their range (found by the
// buffer fuzzer): the pointer's corner is computed without overflow.
TEST(CursorMetadata, ExtremePlacesGiveACornerInRange) {
    CursorBuffer buffer(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + 8 * 8 * 4);
    buffer.Cursor().id = 1;
    buffer.Cursor().position = SPA_POINT(INT32_MIN, INT32_MAX);
    buffer.Cursor().hotspot = SPA_POINT(INT32_MAX, INT32_MIN);
    buffer.Cursor().bitmap_offset = sizeof(spa_meta_cursor);
    buffer.Bitmap().format = SPA_VIDEO_FORMAT_BGRA;
    buffer.Bitmap().size = SPA_RECTANGLE(8, 8);
    buffer.Bitmap().stride = 32;
    buffer.Bitmap().offset = sizeof(spa_meta_bitmap);
    CursorMetadata cursor;
    HostFrame frame;
    ASSERT_TRUE(cursor.Take(buffer.buffer, 100, 100, frame));
    EXPECT_EQ(frame.pointer.Position.x, INT32_MIN);
    EXPECT_EQ(frame.pointer.Position.y, INT32_MAX);
    EXPECT_FALSE(frame.pointer.Visible);
}

TEST(CursorMetadata, AnAreaTooSmallForTheCursorOrAnEmptyIdSaysNothing) {
    CursorMetadata cursor;
    HostFrame frame;
    CursorBuffer tiny(sizeof(spa_meta_cursor) - 1);
    EXPECT_FALSE(cursor.Take(tiny.buffer, 100, 100, frame));
    CursorBuffer idle(sizeof(spa_meta_cursor));
    EXPECT_FALSE(cursor.Take(idle.buffer, 100, 100, frame));
}

}  // namespace
