// Telling a uuencoded text from another file by its first 64 KiB.
#include "runs/text_sniff.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "test_support.h"

namespace tavrel {
namespace {

using testing::ReferenceText;
using testing::SampleBytes;
using testing::TempDir;
using testing::WriteFile;

// What was done to a file while `act` ran, as inotify saw it.
struct Access {
    int opens = 0;
    int read_closes = 0;   // of descriptors opened for reading only
    int write_closes = 0;  // of descriptors opened for writing
    int changes = 0;       // writes to its bytes, changes of its mode or times
};

Access Watch(const std::string& path, const std::function<void()>& act) {
    Access access;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "inotify_init1: " << std::strerror(errno);
        return access;
    }
    if (::inotify_add_watch(fd, path.c_str(),
                            IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB) <
        0) {
        ADD_FAILURE() << "inotify_add_watch " << path << ": " << std::strerror(errno);
        ::close(fd);
        return access;
    }
    act();
    // The events of the calls made are queued when they return: all are there to read.
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->mask & IN_OPEN) ++access.opens;
            if (event->mask & IN_CLOSE_NOWRITE) ++access.read_closes;
            if (event->mask & IN_CLOSE_WRITE) ++access.write_closes;
            if (event->mask & (IN_MODIFY | IN_ATTRIB)) ++access.changes;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(fd);
    return access;
}

struct SniffRow {
    const char* name;
    std::string text;
    bool holds;
};

TEST(TextSniff, BeginLinesOfEitherKindAndMessagesAreFoundAndOtherTextIsNot) {
    const std::string encoded = ReferenceText("photo.jpg", SampleBytes(500));
    const SniffRow rows[] = {
        {"an encoded text", encoded, true},
        {"after a mail header", "From: a@b\nSubject: photo\n\n" + encoded, true},
        {"a base64 section", "begin-base64 644 photo.jpg\nAAEC\n====\n", true},
        {"carriage returns end lines", "header\rbegin 644 a.bin\r`\r", true},
        {"CR LF line ends", "header\r\nbegin 600 a.bin\r\n", true},
        {"a last line without an end", "text\nbegin 644 a.bin", true},
        {"a name with blanks", "begin 644 my photo.jpg\n", true},
        {"a begin line after a NUL-free binary start", std::string(300, '\x01') + "\nbegin 644 x\n",
         true},
        {"tabs between the words", "begin\t0644\tphoto.jpg\n", true},
        {"plain prose", "Dear Anna,\nthe photos follow tomorrow.\n", false},
        {"prose that starts with begin", "beginning today I attach the photo below\n", false},
        {"a mode that is not octal", "begin 64a photo.jpg\nbegin 689 photo.jpg\n", false},
        {"begin without mode or name", "begin\n", false},
        {"begin with a mode but no name", "begin 644\n", false},
        {"a name that is only a folder", "begin 644 some/folder/\n", false},
        {"a name of dots", "begin 644 ..\n", false},
        {"begin not at the start of its line", "  see begin 644 x below\n", false},
        {"a NUL before the name", std::string("begin 644\0 name\n", 16), false},
        {"body lines without a begin line", encoded.substr(encoded.find('\n') + 1), false},
        {"empty", "", false},
        // Saved mails are decoded for their attachments, which need no begin line.
        {"a saved mail in MIME form",
         "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
         "Content-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBERg==\n--b--\n",
         true},
        {"a mailbox", "From a@example.com Thu Dec 17 22:00:00 2026\nSubject: hi\n\nhello\n", true},
        {"a mail header without MIME fields", "From: a@b\nSubject: hi\n\nhello\n", false},
        {"a MIME header block that does not end", "Content-Type: text/plain\nSubject: hi\n", false},
    };
    for (const SniffRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TextIsToDecode(row.text), row.holds);
    }
}

TEST(TextSniff, FilesAreLookedIntoUpTo64KiB) {
    TempDir dir;
    const std::string begin = "begin 644 late.bin\n";
    struct FileRow {
        const char* name;
        std::string bytes;
        bool holds;
    };
    const FileRow rows[] = {
        {"text.uue", ReferenceText("a.bin", SampleBytes(100000)), true},
        {"binary.bin", SampleBytes(100000), false},
        {"empty", "", false},
        // The begin line starts in the last bytes looked at and is cut there: what is seen of
        // it still holds a mode and a name.
        {"line-at-the-edge", std::string(kSniffBytes - 12, 'x') + "\n" + begin, true},
        {"line-beyond-the-edge", std::string(kSniffBytes, '\n') + begin, false},
    };
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(dir / row.name, row.bytes);
        bool holds = false;
        const Access access =
            Watch(dir / row.name, [&] { holds = HoldsTextToDecode(dir / row.name); });
        EXPECT_EQ(holds, row.holds);
        // Opened for reading alone, and closed again before the answer.
        EXPECT_GE(access.opens, 1);
        EXPECT_EQ(access.read_closes, access.opens);
        EXPECT_EQ(access.write_closes, 0);
        EXPECT_EQ(access.changes, 0);
    }
}

TEST(TextSniff, WhatIsNotAReadableRegularFileHoldsNone) {
    TempDir dir;
    WriteFile(dir / "text.uue", "begin 644 a\n`\nend\n");
    ASSERT_EQ(0, ::mkdir((dir / "folder").c_str(), 0755));
    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0644));  // opening it would block
    EXPECT_FALSE(HoldsTextToDecode(dir / "folder"));
    EXPECT_FALSE(HoldsTextToDecode(dir / "fifo"));
    EXPECT_FALSE(HoldsTextToDecode(dir / "absent"));
    EXPECT_TRUE(HoldsTextToDecode(dir / "text.uue"));
}

}  // namespace
}  // namespace tavrel
