#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <fstream>
#include <thread>

#include "io/FileIo.h"
#include "support/ScratchDir.h"

namespace vorlan::io {
namespace {

using testing::ScratchDir;

TEST(FileIo, WritesReplaceTargetsOnlyOnCommit) {
    ScratchDir dir;
    dir.write("a.obj", "old");
    std::string error;
    {
        OutputSet out;
        ASSERT_TRUE(out.stage(dir.file("a.obj"), "new a", error)) << error;
        ASSERT_TRUE(out.stage(dir.file("b.obj"), "new b", error)) << error;
        // Before commit the targets are untouched; the temporaries sit beside them.
        EXPECT_EQ(dir.read("a.obj"), "old");
        EXPECT_FALSE(dir.exists("b.obj"));
        EXPECT_EQ(dir.entries().size(), 3u);
        ASSERT_TRUE(out.commit(error)) << error;
    }
    EXPECT_EQ(dir.read("a.obj"), "new a");
    EXPECT_EQ(dir.read("b.obj"), "new b");
    EXPECT_EQ(dir.entries().size(), 2u);
}

TEST(FileIo, AFailedRunLeavesNothingBehind) {
    ScratchDir dir;
    std::string error;
    {
        OutputSet out;
        ASSERT_TRUE(out.stage(dir.file("first.obj"), "1", error));
        // A later output that cannot be written ends the run before anything is committed.
        EXPECT_FALSE(out.stage(dir.file("missing/second.obj"), "2", error));
        EXPECT_NE(error.find("missing/second.obj: "), std::string::npos) << error;
    }
    EXPECT_TRUE(dir.entries().empty());

    // A rename that fails (the target is a directory) removes the remaining temporaries too.
    ASSERT_TRUE(makeDirectories(dir.file("taken.obj"), error));
    OutputSet out;
    ASSERT_TRUE(out.stage(dir.file("taken.obj"), "x", error));
    ASSERT_TRUE(out.stage(dir.file("later.obj"), "y", error));
    EXPECT_FALSE(out.commit(error));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken.obj"});
}

// Content streamed part by part lands as one file; a writer that stops, or a part the disk
// refuses, leaves neither a temporary nor a target, and the message names the file.
TEST(FileIo, StreamedContentIsAllOrNothing) {
    ScratchDir dir;
    std::string error;
    const ContentWriter parts = [](const ContentSink& sink) {
        return sink("first ") && sink("") && sink("second");
    };
    ASSERT_TRUE(writeFileAtomically(dir.file("whole.txt"), parts, error)) << error;
    EXPECT_EQ(dir.read("whole.txt"), "first second");

    const ContentWriter stops = [](const ContentSink& sink) { return sink("half") && false; };
    EXPECT_FALSE(writeFileAtomically(dir.file("stopped.txt"), stops, error));
    EXPECT_NE(error.find("stopped.txt: "), std::string::npos) << error;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"whole.txt"});

    // A file size limit makes the disk refuse the second part: the writer hears it and stops.
    int offered = 0;
    const ContentWriter many = [&offered](const ContentSink& sink) {
        for (int i = 0; i < 3; ++i) {
            ++offered;
            if (!sink(std::string(std::size_t{1} << 16, 'x'))) return false;
        }
        return true;
    };
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = std::size_t{1} << 16;
    void (*const previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writeFileAtomically(dir.file("too-large.txt"), many, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(offered, 2);
    EXPECT_NE(error.find("too-large.txt: "), std::string::npos) << error;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"whole.txt"});
}

TEST(FileIo, ReadErrorsNameTheFile) {
    ScratchDir dir;
    std::string text, error;
    EXPECT_FALSE(readTextFile(dir.file("none.obj"), text, error));
    EXPECT_EQ(error, dir.file("none.obj") + ": No such file or directory.");
    EXPECT_FALSE(readTextFile(dir.path(), text, error));
    EXPECT_EQ(error, dir.path() + ": is a directory.");
    dir.write("x.txt", std::string("a\0b", 3));
    ASSERT_TRUE(readTextFile(dir.file("x.txt"), text, error));
    EXPECT_EQ(text, std::string("a\0b", 3));
}

// The whole-buffer reader: a regular file read in one go (sized one past its end), an empty one,
// one larger than the first buffer a pipe gets, and a pipe, whose size fstat does not give.
TEST(FileIo, FileTextHoldsTheWholeFile) {
    ScratchDir dir;
    std::string large(200000, 'x');
    for (std::size_t i = 0; i < large.size(); i += 7) large[i] = static_cast<char>('a' + i % 26);
    struct Row {
        const char* name;
        std::string content;
    } rows[] = {{"bytes with a zero", std::string("a\0b", 3)}, {"empty", ""}, {"large", large}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.write("f", row.content);
        FileText text;
        std::string error;
        ASSERT_TRUE(readFileText(dir.file("f"), text, error)) << error;
        EXPECT_EQ(text.view(), row.content);
    }
    FileText text;
    std::string error;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << large; });
    EXPECT_TRUE(readFileText(fifo, text, error)) << error;
    writer.join();
    EXPECT_EQ(text.view(), large);
    EXPECT_FALSE(readFileText(dir.file("none.obj"), text, error));
    EXPECT_EQ(error, dir.file("none.obj") + ": No such file or directory.");
    EXPECT_FALSE(readFileText(dir.path(), text, error));
    EXPECT_EQ(error, dir.path() + ": is a directory.");
}

TEST(FileIo, MakesNestedDirectories) {
    ScratchDir dir;
    std::string error;
    EXPECT_TRUE(makeDirectories(dir.file("a/b/c"), error)) << error;
    EXPECT_TRUE(makeDirectories(dir.file("a/b/c/"), error)) << error;
    dir.write("plain", "x");
    EXPECT_FALSE(makeDirectories(dir.file("plain/sub"), error));
}

}  // namespace
}  // namespace vorlan::io
