// Picture files byte for byte: one expected byte string per record kind,
// cuts at whole characters, the reader's refusals, the index.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine_fixture.h"
#include "picture/picture_file.h"
#include "picture/exclusions.h"
#include "picture/picture_index.h"
#include "snapshot/engine/picture_text.h"
#include "vpr/win/file_fault.h"

namespace snapshot::testing {
namespace {

// Checks the picture-file writer and reader at the byte level. Each test uses `Written` to create
// `kPath`, run writer calls on it, close it and read its bytes back, then compares them with tags
// and counted strings built by `IntBytes` and `CountedBytes`. It reads them back through
// `PictureReader`, `PictureText` or the index loader. Every record starts with a four-byte tag: 1
// header, 2 directory, 3 file, 4 key, 5 value, 6 group item. A code page 932 subclass checks that
// cuts land on character boundaries, and a disk-full fault checks the stop a failed write raises.
class PictureFileTest : public EngineTest {
protected:
    PictureFileTest() = default;
    // Only `DoubleBytePictureTest` uses this, to build a machine with another platform and code
    // page.
    explicit PictureFileTest(const vpr::machine::CreateOptions& options) : EngineTest(options) {}

    // The bytes one writer call leaves in a fresh file.
    template <typename Write>
    std::string Written(Write write) {
        // The writer is closed before reading so that every buffered byte is in the file when
        // `ReadFile` sees it.
        PictureWriter writer;
        writer.Create(kPath);
        write(writer);
        writer.Close();
        return ReadFile(kPath);
    }

    // Every test shares this one file, and each `Written` call overwrites what the last one left.
    static constexpr const char* kPath = "C:\\picture.bin";
};

TEST_F(PictureFileTest, EachRecordKindHasItsBytes) {
    const std::string header = Written([](PictureWriter& w) { w.WriteHeader(); });
    EXPECT_EQ(header, IntBytes(1) + CountedBytes("<Windows 32-bit Picture>"));
    // 4 tag bytes, 4 count bytes and the 24 characters of the header text make 32.
    ASSERT_EQ(header.size(), 32u);
    // Spelled out, the count is a little-endian 4-byte length, 0x18 = 24, ahead of the text, whose
    // first byte is '<'.
    EXPECT_EQ(header.substr(0, 9), std::string("\x01\x00\x00\x00\x18\x00\x00\x00\x3C", 9));

    EXPECT_EQ(Written([](PictureWriter& w) { w.WriteDirRecord("C:"); }), IntBytes(2) + CountedBytes("C:"));
    EXPECT_EQ(Written([](PictureWriter& w) { w.WriteFileRecord({0x2A214C63, 1234, "WIN.INI"}); }),
              IntBytes(3) + IntBytes(0x2A214C63) + IntBytes(1234) + CountedBytes("WIN.INI"));
    EXPECT_EQ(Written([](PictureWriter& w) { w.WriteKeyRecord("HKEY_CURRENT_USER\\Software"); }),
              IntBytes(4) + CountedBytes("HKEY_CURRENT_USER\\Software"));
    // The data holds a zero byte and its size is passed on its own, so the record must keep all 4
    // bytes rather than stop at the zero; the value name is empty and is still written as a zero
    // count.
    const std::string data("ab\0c", 4);
    EXPECT_EQ(Written([&](PictureWriter& w) {
                  w.WriteRegValueRecord("", REG_BINARY, reinterpret_cast<const uint8_t*>(data.data()), data.size());
              }),
              IntBytes(5) + CountedBytes("") + IntBytes(REG_BINARY) + CountedBytes(data));
    // The record's fields are written in declaration order, the two integers between the texts
    // where they stand in the struct.
    GroupItem item{"Main", "C:\\APP.EXE", "/x", "App", "C:\\APP.ICO", 2, "C:\\", 7};
    EXPECT_EQ(Written([&](PictureWriter& w) { w.WriteGroupItemRecord(item); }),
              IntBytes(6) + CountedBytes("Main") + CountedBytes("C:\\APP.EXE") + CountedBytes("/x") +
                  CountedBytes("App") + CountedBytes("C:\\APP.ICO") + IntBytes(2) + CountedBytes("C:\\") +
                  IntBytes(7));
}

TEST_F(PictureFileTest, LongTextsAreCutButValueDataStaysWhole) {
    // A directory path keeps at most 255 bytes, so 300 become 255.
    const std::string path(300, 'p');
    EXPECT_EQ(Written([&](PictureWriter& w) { w.WriteDirRecord(path); }),
              IntBytes(2) + CountedBytes(path.substr(0, 255)));
    const std::string name(200, 'n');
    // A file name keeps at most 128 bytes, a lower limit than a path's.
    EXPECT_EQ(Written([&](PictureWriter& w) { w.WriteFileRecord({1, 2, name}); }),
              IntBytes(3) + IntBytes(1) + IntBytes(2) + CountedBytes(name.substr(0, 128)));
    const std::string data(300, 'd');
    EXPECT_EQ(Written([&](PictureWriter& w) {
                  // Value data is counted and written whole even past 255 bytes; only texts are
                  // cut.
                  w.WriteRegValueRecord("v", REG_SZ, reinterpret_cast<const uint8_t*>(data.data()), data.size());
              }),
              IntBytes(5) + CountedBytes("v") + IntBytes(REG_SZ) + CountedBytes(data));
}

class DoubleBytePictureTest : public PictureFileTest {
protected:
    // Code page 932 has double-byte characters, so the writer's cuts must fall between characters.
    DoubleBytePictureTest() : PictureFileTest(MachineOptions(vpr::machine::Platform::Win95, 932)) {}
};

TEST_F(DoubleBytePictureTest, CutsNeverSplitACharacter) {
    // 0x95 0x5C is one character whose trail byte is a backslash.
    std::string kanji;
    // 150 copies give 300 bytes in which every odd byte is a lead byte.
    for (int i = 0; i < 150; ++i) kanji += "\x95\x5C";
    // 300 bytes: byte 255 would be the lead byte of a character, so 254 stay.
    EXPECT_EQ(Written([&](PictureWriter& w) { w.WriteDirRecord(kanji); }),
              IntBytes(2) + CountedBytes(kanji.substr(0, 254)));
    // A name: byte 128 would be a lead byte, so 127 stay; one byte earlier in
    // step, all 128 stay.
    const std::string name = "n" + kanji;
    // With "n" first, bytes 2 to 127 hold 63 characters and byte 128 begins the 64th, so 127 bytes
    // are kept.
    EXPECT_EQ(Written([&](PictureWriter& w) { w.WriteFileRecord({1, 2, name}); }),
              IntBytes(3) + IntBytes(1) + IntBytes(2) + CountedBytes(name.substr(0, 127)));
    const std::string even = "ab" + kanji;
    // With "ab" first, bytes 3 to 128 hold exactly 63 characters, so the cut at 128 splits
    // nothing.
    EXPECT_EQ(Written([&](PictureWriter& w) { w.WriteFileRecord({1, 2, even}); }),
              IntBytes(3) + IntBytes(1) + IntBytes(2) + CountedBytes(even.substr(0, 128)));
}

// Only single-byte characters can be what Windows refuses in a name.
TEST_F(DoubleBytePictureTest, WindowsFileNamesByCharacter) {
    struct Case {
        std::string name;
        bool windows;
    } cases[] = {
        {"plain.txt", true}, {"\x95\x5C.txt", true},  // a trail byte that looks like '\'
        {"back\\slash.txt", false}, {"tab\there", false}, {"star*.txt", false}, {"what?.txt", false},
        {"a:b", false},      {"quote\"", false},     {"pipe|", false},
    };
    // Only single-byte '\\', tab, '*', '?', ':', '"' and '|' make a name false here; the 0x5C
    // trail byte does not.
    for (const Case& c : cases) EXPECT_EQ(IsWindowsFileName(c.name), c.windows) << c.name;
}

// Whatever bytes a text holds, a printed record is one line of its fields.
TEST_F(PictureFileTest, PrintedRecordsStayOneLineWhateverTheirNames) {
    // The names carry tabs, CR and LF, which the printer must escape to keep each record on one
    // line.
    Written([](PictureWriter& w) {
        w.WriteHeader();
        w.WriteDirRecord("C:\\odd\tdir");
        w.WriteFileRecord({0, 3, "line\r\nend"});
        w.WriteKeyRecord("HKEY_CURRENT_USER\\Back\\slash");
        w.WriteRegValueRecord("a\tb", REG_SZ, reinterpret_cast<const uint8_t*>("x"), 1);
    });
    std::vector<std::string> lines;
    ASSERT_TRUE(PictureText(kPath, &lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"header\t<Windows 32-bit Picture>", "directory\tC:\\odd^Idir",
                                               "file\tline^M^Jend\t3\t1980-00-00 00:00:00",
                                               "key\tHKEY_CURRENT_USER\\Back\\slash", "value\ta^Ib\t1\t1\t78"}));
}

TEST_F(PictureFileTest, RecordsReadBackAsWritten) {
    // 600 bytes, more than any text may hold, to show value data read back uncut.
    const std::string data(600, '\x7F');
    // -1 checks that the first integer reads back signed.
    GroupItem item{"Main", "C:\\APP.EXE", "/x", "App", "C:\\APP.ICO", -1, "C:\\", 3};
    Written([&](PictureWriter& w) {
        w.WriteHeader();
        w.WriteDirRecord("C:\\WINDOWS");
        w.WriteFileRecord({0x12345678, 99, "WIN.INI"});
        w.WriteKeyRecord("HKEY_CURRENT_USER\\Software");
        w.WriteRegValueRecord("big", REG_BINARY, reinterpret_cast<const uint8_t*>(data.data()), data.size());
        w.WriteGroupItemRecord(item);
    });
    PictureReader reader;
    ASSERT_TRUE(reader.Open(kPath));
    std::string header, path, key;
    uint32_t tag = 0;
    FileRecord file;
    RegValueRecord value;
    GroupItem readItem;
    ASSERT_TRUE(reader.ReadHeader(&header));
    EXPECT_EQ(header, "<Windows 32-bit Picture>");
    // The reader returns the tag apart from the body, so the test checks the tag itself before
    // choosing the matching read.
    ASSERT_TRUE(reader.ReadTag(&tag) && tag == kTagDirectory && reader.ReadString(&path));
    EXPECT_EQ(path, "C:\\WINDOWS");
    ASSERT_TRUE(reader.ReadTag(&tag) && tag == kTagFile && reader.ReadFileRecord(&file));
    EXPECT_EQ(file.time, 0x12345678u);
    EXPECT_EQ(file.size, 99u);
    EXPECT_EQ(file.name, "WIN.INI");
    ASSERT_TRUE(reader.ReadTag(&tag) && tag == kTagKey && reader.ReadKeyRecord(&key));
    EXPECT_EQ(key, "HKEY_CURRENT_USER\\Software");
    ASSERT_TRUE(reader.ReadTag(&tag) && tag == kTagValue && reader.ReadRegValueRecord(&value));
    EXPECT_EQ(value.name, "big");
    EXPECT_EQ(value.type, static_cast<uint32_t>(REG_BINARY));
    EXPECT_EQ(std::string(value.data.begin(), value.data.end()), data);
    ASSERT_TRUE(reader.ReadTag(&tag) && tag == kTagGroupItem && reader.ReadGroupItemRecord(&readItem));
    EXPECT_EQ(readItem.group + readItem.text1 + readItem.text2 + readItem.text3 + readItem.text4 + readItem.text5,
              "MainC:\\APP.EXE/xAppC:\\APP.ICOC:\\");
    EXPECT_EQ(readItem.integer1, -1);
    EXPECT_EQ(readItem.integer2, 3);
    // After the last record the reader is at the end of the file and a further tag read fails.
    EXPECT_TRUE(reader.AtEndOfFile());
    EXPECT_FALSE(reader.ReadTag(&tag));
}

// Fields the writer never makes are read errors, and no block of the size a
// damaged count asks for is ever allocated.
TEST_F(PictureFileTest, ReaderRefusesWhatTheWriterNeverMakes) {
    struct Case {
        const char* what;
        // Each case is a tag followed by damaged fields: counts over 255, a data count near 2^32
        // with three bytes behind it, and a count of 10 with three bytes.
        std::string bytes;
    } cases[] = {
        {"string over 255", IntBytes(2) + IntBytes(256) + std::string(256, 'x')},
        {"value name over 255", IntBytes(5) + IntBytes(300) + std::string(300, 'x') + IntBytes(1) + IntBytes(0)},
        {"data past the end", IntBytes(5) + CountedBytes("v") + IntBytes(1) + IntBytes(0xFFFFFFF0) + "abc"},
        {"cut string", IntBytes(2) + IntBytes(10) + "abc"},
    };
    for (const auto& c : cases) {
        WriteFile(kPath, c.bytes);
        PictureReader reader;
        ASSERT_TRUE(reader.Open(kPath));
        uint32_t tag = 0;
        ASSERT_TRUE(reader.ReadTag(&tag)) << c.what;
        std::string text;
        RegValueRecord value;
        // Tag 2 goes to the string read; tag 5 goes to the value-record read.
        bool read = tag == kTagDirectory ? reader.ReadString(&text) : reader.ReadRegValueRecord(&value);
        EXPECT_FALSE(read) << c.what;
    }
}

TEST_F(PictureFileTest, IndexOfDirectoriesKeysAndItems) {
    Written([](PictureWriter& w) { w.WriteHeader(); });
    PictureReader reader;
    ASSERT_TRUE(reader.Open(kPath));
    PictureIndex empty;
    // A file with only a header gives an index with no rows.
    LoadPictureIndex(reader, &empty);
    EXPECT_TRUE(empty.rows.empty());

    Written([](PictureWriter& w) {
        w.WriteHeader();
        w.WriteDirRecord("C:\\b");
        w.WriteFileRecord({1, 1, "x"});
        w.WriteDirRecord("C:\\A");
        w.WriteKeyRecord("HKEY_CURRENT_USER\\Z");
        w.WriteRegValueRecord("v", REG_SZ, reinterpret_cast<const uint8_t*>("1"), 1);
        w.WriteGroupItemRecord({"Main", "", "", "Item", "", 0, "", 0});
        // Tag 9 is no known kind, so indexing stops there and "C:\\never" gets no row.
        w.WriteInt(9);  // a damaged tail ends the index silently
        w.WriteDirRecord("C:\\never");
    });
    ASSERT_TRUE(reader.Open(kPath));
    PictureIndex index;
    LoadPictureIndex(reader, &index);
    std::vector<std::string> texts;
    for (const auto& row : index.rows) texts.push_back(row.text);
    // The directories come out as "C:\\A" then "C:\\b" though written the other way, and a group
    // item's row text joins its group and third text.
    EXPECT_EQ(texts, (std::vector<std::string>{"C:\\A", "C:\\b", "HKEY_CURRENT_USER\\Z", "MainItem"}));
    std::vector<FileRecord> files;
    // Row 1 is "C:\\b", the directory the file "x" was written under.
    ASSERT_TRUE(ReadDirectoryFiles(reader, index.rows[1], &files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "x");
    // The same vector is reused; "C:\\A" has no files, so the call leaves it empty.
    EXPECT_TRUE(ReadDirectoryFiles(reader, index.rows[0], &files));
    EXPECT_TRUE(files.empty());
    std::vector<RegValueRecord> values;
    ASSERT_TRUE(ReadKeyValues(reader, index.rows[2], &values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "v");
}

// The reader takes fields from its buffer in place and reads again where a
// record runs past its end; a directory's files are read into the elements
// of the last one. A directory of more than a buffer's worth of 20-byte file
// records, behind paths of 20 different lengths, puts the buffer's end at
// every byte of a record; a one-file directory read between two readings of
// it shrinks the vector and grows it again.
TEST_F(PictureFileTest, RecordsAcrossTheReadBufferReadBackAsWritten) {
    // Each file record is 20 bytes: tag, time, size, count and a four-character name.
    constexpr uint32_t kFiles = 3400;  // 68000 bytes of file records
    auto name = [](uint32_t i) {
        char text[8];
        std::snprintf(text, sizeof text, "%04u", i);
        return std::string(text);
    };
    // Path lengths 4 to 23 put the first file record at offsets 40+4 through 40+23, 20 consecutive
    // starts, so every byte of a 20-byte record meets the buffer's end in one round.
    for (size_t pathLength = 4; pathLength < 24; ++pathLength) {
        const std::string path = "C:\\" + std::string(pathLength - 3, 'd');
        Written([&](PictureWriter& w) {
            w.WriteHeader();
            w.WriteDirRecord(path);
            // Every record differs in time, size and name, so a field read from the wrong place
            // shows.
            for (uint32_t i = 0; i < kFiles; ++i) w.WriteFileRecord({i * 7, i, name(i)});
            w.WriteDirRecord("C:\\zzz");
            w.WriteFileRecord({1, 2, "a long name that no string keeps in place.txt"});
        });
        PictureReader reader;
        ASSERT_TRUE(reader.Open(kPath));
        PictureIndex index;
        LoadPictureIndex(reader, &index);
        ASSERT_EQ(index.rows.size(), 2u) << pathLength;
        std::vector<FileRecord> files;
        // Reading row 0, then the one-file row 1, then row 0 again shrinks the vector and grows it
        // back, so stale elements would show.
        for (const size_t row : {0, 1, 0}) {
            ASSERT_TRUE(ReadDirectoryFiles(reader, index.rows[row], &files)) << pathLength;
            if (row == 1) {
                ASSERT_EQ(files.size(), 1u);
                EXPECT_EQ(files[0].time, 1u);
                EXPECT_EQ(files[0].size, 2u);
                EXPECT_EQ(files[0].name, "a long name that no string keeps in place.txt");
                continue;
            }
            ASSERT_EQ(files.size(), kFiles) << pathLength;
            for (uint32_t i = 0; i < kFiles; ++i) {
                ASSERT_EQ(files[i].time, i * 7) << pathLength << " " << i;
                ASSERT_EQ(files[i].size, i) << pathLength << " " << i;
                ASSERT_EQ(files[i].name, name(i)) << pathLength << " " << i;
            }
        }
    }
}

TEST_F(PictureFileTest, AFullDiskStopsWithString35) {
    // The fault makes writes under "C:\\" fail as a full disk, and the 4000-byte value is there to
    // reach it.
    ASSERT_TRUE(vpr::win::InjectFileFault("C:\\", vpr::win::FileFault::DiskFull, 100));
    PictureWriter writer;
    writer.Create(kPath);
    const std::string data(4000, 'd');
    try {
        writer.WriteRegValueRecord("v", REG_BINARY, reinterpret_cast<const uint8_t*>(data.data()), data.size());
        writer.Close();
        ADD_FAILURE() << "no stop";
    } catch (const ProgramStopped& stop) {
        // The write failure surfaces as a `ProgramStopped` with string 35, not as a return value.
        EXPECT_EQ(stop.stringId, 35u);
    }
    // Cleared so that later tests on the machine write normally.
    vpr::win::ClearFileFaults();
}

}  // namespace
}  // namespace snapshot::testing
