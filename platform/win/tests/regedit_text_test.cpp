/*
 * Tests the REGEDIT4 text import and export of a registry kept in a database file. Each test gets
 * a temporary folder named after its process and points the registry at a .db file there through
 * SetRegistryFile. Use switches to another file, so an export from one registry can be imported
 * into an empty one and the two exports compared. Set, Export and WideText build registry contents
 * and the texts expected from them. The tests compare exported text byte for byte and check the
 * messages and skipped-line lists that the import fills. They also check that a refused import or
 * a failed export leaves the registry, or an existing output file, as it was.
 */
#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "vpr/win/file_fault.h"
#include "windows.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Holds the folder that every database and output file of a test lives in; SetUp has chosen a
// database before any registry call is made.
class RegeditTextTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes that run at once from sharing
    // database files.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vprregedit-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        Use("first.db");
    }
    void TearDown() override {
        vpr::win::SetRegistryFile("");
        fs::remove_all(dir_);
    }
    // Each name is its own database file in the folder, so a name not used before gives the calls
    // that follow a registry of their own.
    void Use(const char* file) { vpr::win::SetRegistryFile((dir_ / file).string()); }

    // An ASSERT failure inside this void helper returns only from the helper; the calling test
    // goes on.
    static void Set(HKEY root, const char* path, const char* name, DWORD type, const std::string& data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(root, path, &key), ERROR_SUCCESS);
        // A call with no name, no data and REG_NONE only creates the key, as the tests do for
        // empty subkeys; every other call also sets a value.
        if (name != nullptr || !data.empty() || type != REG_NONE) {
            // The size is data.size(), so literals with the s suffix keep embedded NULs: "x\0"s
            // stores two bytes with its terminator, "abc"s three bytes with none.
            ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                     static_cast<DWORD>(data.size())),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }
    static std::string Export(const char* key = "") {
        std::string text;
        // EXPECT rather than ASSERT, so a failed export is recorded and whatever text was gathered
        // is still returned for comparison.
        EXPECT_EQ(vpr::win::ExportRegistryText(key, &text), ERROR_SUCCESS);
        return text;
    }
    // The text of `key` with `subkeys` subkeys of two values each, as the
    // export writes it: several of the export's 64 KiB pieces for 3,000.
    static std::string WideText(const std::string& key, int subkeys) {
        // The key itself has no values, so its header line is followed straight by a blank line.
        std::string text = "REGEDIT4\r\n\r\n[" + key + "]\r\n\r\n";
        for (int i = 0; i < subkeys; ++i) {
            char line[64];
            // Zero-padding the number keeps the subkey names in the same order as i when they are
            // compared without case, so the built text can equal the export. For the 32-character
            // Wide key each block is 120 bytes, and 3,000 blocks make 360,000 bytes.
            std::snprintf(line, sizeof line, "\\Key %05d]\r\n\"Count\"=dword:%08x\r\n", i, i);
            // The doubled backslashes are the text's escape for one backslash in the stored path.
            text += "[" + key + line + "\"Path\"=\"C:\\\\PROGRAM FILES\\\\SAMPLE\\\\SAMPLE.EXE\"\r\n\r\n";
        }
        return text;
    }

    fs::path dir_;
};

TEST_F(RegeditTextTest, WritesEachTypeInItsForm) {
    // The quote and backslashes in this value are escaped in the export, and the stored
    // terminating NUL does not appear in the quoted form.
    Set(HKEY_CURRENT_USER, "Software\\Demo", nullptr, REG_SZ, "C:\\Program Files\\\"x\"\0"s);
    // The bytes are stored little-endian, so 1f 00 00 a0 reads back as the dword a000001f.
    Set(HKEY_CURRENT_USER, "Software\\Demo", "Count", REG_DWORD, "\x1f\x00\x00\xa0"s);
    Set(HKEY_CURRENT_USER, "Software\\Demo", "Bytes", REG_BINARY, "\x01\xff"s);
    // An expandable string is exported as hex(2) bytes with its NUL, not as a quoted string.
    Set(HKEY_CURRENT_USER, "Software\\Demo", "Path", REG_EXPAND_SZ, "%A%\0"s);
    Set(HKEY_CURRENT_USER, "Software\\Demo", "Say \"hi\"", REG_SZ, ""s);
    Set(HKEY_CURRENT_USER, "Software\\Demo\\Empty", nullptr, REG_NONE, "");
    // A lowercased path with a trailing backslash still finds the key, and the header uses the
    // case it was created with. Values come out by name with @ first, not in the order they were
    // set: Count was set before Bytes.
    EXPECT_EQ(Export("hkey_current_user\\SOFTWARE\\demo\\"),
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Demo]\r\n"
              "@=\"C:\\\\Program Files\\\\\\\"x\\\"\"\r\n"
              "\"Bytes\"=hex:01,ff\r\n"
              "\"Count\"=dword:a000001f\r\n"
              "\"Path\"=hex(2):25,41,25,00\r\n"
              "\"Say \\\"hi\\\"\"=\"\"\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Demo\\Empty]\r\n"
              "\r\n");
    std::string text;
    EXPECT_EQ(vpr::win::ExportRegistryText("HKEY_CURRENT_USER\\Software\\Missing", &text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(vpr::win::ExportRegistryText("HKEY_NOWHERE\\x", &text), ERROR_BADKEY);
}

// A key with more subkeys than the export reads at once lists each of them
// once, in the order of enumeration (case does not count), each with its
// own subkeys right after it.
TEST_F(RegeditTextTest, ExportsEverySubkeyOfAWideKeyInOrder) {
    const int kSubkeys = 700;
    std::vector<std::string> names;
    for (int i = 0; i < kSubkeys; ++i) {
        // Every third name starts with a capital K, and the numbers are not padded. A case-blind
        // order therefore puts "key 10" before "Key 99", and "key 100" before "key 11".
        std::string name = (i % 3 == 0 ? "Key " : "key ") + std::to_string(i);
        names.push_back(name);
        Set(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Wide\\" + name).c_str(), "V", REG_DWORD, "\x01\x00\x00\x00"s);
    }
    // 301 % 3 is 1, so the parent is the lowercase "key 301", which the expected text below checks
    // for; its subkey must follow it directly.
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wide\\key 301\\Inner", nullptr, REG_NONE, "");
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    std::string expected = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide]\r\n\r\n";
    for (const std::string& name : names) {
        expected += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide\\" + name + "]\r\n\"V\"=dword:00000001\r\n\r\n";
        if (name == "key 301") expected += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide\\key 301\\Inner]\r\n\r\n";
    }
    EXPECT_EQ(Export("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide"), expected);
}

TEST_F(RegeditTextTest, RoundTripIsExact) {
    std::string big(3000, '\0');
    // The char cast takes i modulo 256, so all 256 byte values appear, repeating through the 3,000
    // bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", nullptr, REG_SZ, "default\0"s);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", "Back\\slash", REG_SZ, "a\\b\"c\0"s);
    // The values around here cover the edge cases the round trip must keep: a string without a
    // terminator, an inner NUL, a CR LF, a three-byte dword, an unknown type and bytes above 0x7f.
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", "NoTerminator", REG_SZ, "abc"s);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", "Inner NUL", REG_SZ, "a\0b\0"s);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", "Lines", REG_SZ, "one\r\ntwo\0"s);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", "Short dword", REG_DWORD, "\x01\x02\x03"s);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", "Multi", REG_MULTI_SZ, "x\0y\0\0"s);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", "Big", REG_BINARY, big);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", "Odd type", 0x1234, "\x80"s);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", "High bytes \xe9\xe8", REG_SZ, "\xc3\xa9t\xc3\xa9\0"s);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App\\Sub [1]", nullptr, REG_NONE, "");
    Set(HKEY_CLASSES_ROOT, "CLSID\\{5B2D}\\InProcServer32", "ThreadingModel", REG_SZ, "Apartment\0"s);
    Set(HKEY_CURRENT_USER, "Software\\Kalmora", "Empty", REG_SZ, ""s);
    std::string first = Export();

    // A new database file, so the import starts from an empty registry and the second export shows
    // only what the import wrote.
    Use("second.db");
    std::string error;
    ASSERT_EQ(vpr::win::ImportRegistryText(first, &error), ERROR_SUCCESS) << error;
    EXPECT_EQ(Export(), first);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\App", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Equal texts alone do not show that the stored bytes came back. The buffer is larger than the
    // value, and size reports the stored length.
    std::string data(4000, '\0');
    DWORD type = 0, size = static_cast<DWORD>(data.size());
    ASSERT_EQ(RegQueryValueExA(key, "Big", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(data.substr(0, size), big);
    RegCloseKey(key);
}

// A text larger than one piece reaches the sink in pieces that each end at a
// line end and stay near 64 KiB, and that make up byte for byte the text of
// the whole export. The sink's failure stops the export and is its result.
TEST_F(RegeditTextTest, ExportHandsALargeTextOverInBoundedPieces) {
    const std::string text = WideText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide", 3000);
    // The 360,000 bytes of the text are well above the 196,608 of three pieces.
    ASSERT_GT(text.size(), 3u * 64 * 1024);
    std::string error;
    ASSERT_EQ(vpr::win::ImportRegistryText(text, &error), ERROR_SUCCESS) << error;
    std::vector<std::string> pieces;
    auto keep = [&](std::string_view piece) {
        pieces.emplace_back(piece);
        return ERROR_SUCCESS;
    };
    // With a sink in place of a string, the export hands each piece to it and takes the sink's
    // status as its own.
    ASSERT_EQ(vpr::win::ExportRegistryText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide", keep), ERROR_SUCCESS);
    EXPECT_GE(pieces.size(), 4u);
    std::string joined;
    for (const std::string& piece : pieces) {
        // The 100 bytes of slack allow a piece to run past 64 KiB up to the end of its line.
        EXPECT_LE(piece.size(), 64u * 1024 + 100);
        EXPECT_EQ(piece.substr(piece.size() - 2), "\r\n");
        joined += piece;
    }
    // Equality with the built text also shows that WideText writes exactly what the export writes.
    EXPECT_EQ(joined, text);
    EXPECT_EQ(Export("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide"), text);

    int calls = 0;
    // Accepts the first piece and refuses the second. A call count of two afterwards shows that no
    // piece follows the refusal.
    auto failSecond = [&](std::string_view) { return ++calls == 2 ? ERROR_WRITE_FAULT : ERROR_SUCCESS; };
    EXPECT_EQ(vpr::win::ExportRegistryText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide", failSecond), ERROR_WRITE_FAULT);
    EXPECT_EQ(calls, 2);
    // A missing key hands nothing over.
    calls = 0;
    EXPECT_EQ(vpr::win::ExportRegistryText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing", failSecond), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(calls, 0);
}

TEST_F(RegeditTextTest, ImportsDeletionsAndContinuedHexLines) {
    // The value sits two levels below Old, so deleting Old must take its subkeys too.
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Old\\Deep\\Deeper", "v", REG_SZ, "x\0"s);
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keep", "gone", REG_SZ, "x\0"s);
    std::string error;
    // Lines end in LF alone here. Deleting the absent Never key is no error, "gone"=- removes one
    // value, the hex(7) data continues after a backslash onto an indented line, and a one-digit
    // dword is allowed.
    ASSERT_EQ(vpr::win::ImportRegistryText("REGEDIT4\n"
                                           "; a comment\n"
                                           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\n"
                                           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Never]\n"
                                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keep]\n"
                                           "\"gone\"=-\n"
                                           "\"list\"=hex(7):61,00,\\\n"
                                           "  62,00,00\n"
                                           "\"n\" = dword:1\n",
                                           &error),
              ERROR_SUCCESS)
        << error;
    // Old and its subkeys are gone, and the one-digit dword comes back padded to eight hex digits.
    EXPECT_EQ(Export("HKEY_LOCAL_MACHINE\\SOFTWARE"),
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keep]\r\n\"list\"=hex(7):61,00,62,00,00\r\n\"n\"=dword:00000001\r\n\r\n");
}

TEST_F(RegeditTextTest, TextWithAnErrorChangesNothing) {
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Before", "v", REG_SZ, "x\0"s);
    std::string before = Export();
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[HKEY_LOCAL_MACHINE\\A]\r\n", "line 1: the text does not start with REGEDIT4"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n[HKEY_NOWHERE\\B]\r\n", "line 3: unknown root key"},
        {"REGEDIT4\r\n\"v\"=\"x\"\r\n", "line 2: a value outside a key"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=hex:0g\r\n", "line 3: hex bytes"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=dword:123456789\r\n", "line 3: dword:"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"open\r\n", "line 3: a string must end"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A\r\n", "line 2: a key line must end with ]"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\nv=1\r\n", "line 3: a value name must be @"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(vpr::win::ImportRegistryText(c.text, &error), ERROR_INVALID_DATA) << c.text;
        // rfind(message, 0) == 0 tests that the error starts with the message, whose line numbers
        // count from 1.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(Export(), before);
    }
    // A change refused half-way is rolled back as a whole.
    ASSERT_EQ(vpr::win::SetRegistryKeyDeniedAccess(HKEY_LOCAL_MACHINE, "SOFTWARE\\Before", KEY_SET_VALUE),
              ERROR_SUCCESS);
    std::string error;
    EXPECT_EQ(vpr::win::ImportRegistryText("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\New]\r\n"
                                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Before]\r\n\"v\"=\"y\"\r\n",
                                           &error),
              ERROR_ACCESS_DENIED);
    EXPECT_NE(error.find("SOFTWARE\\Before"), std::string::npos) << error;
    EXPECT_EQ(Export(), before);
}

// Also when the disk fills after the first pieces went into the new file.
TEST_F(RegeditTextTest, ExportToAFullDiskLeavesTheOldFileWhole) {
    std::string error;
    ASSERT_EQ(vpr::win::ImportRegistryText(WideText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Big", 3000), &error),
              ERROR_SUCCESS)
        << error;
    // A 3,000-byte binary value joins the 3,000 subkeys, so the file takes several pieces to
    // write.
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Big", "v", REG_BINARY, std::string(3000, 'x'));
    fs::create_directories(dir_ / "out");
    std::string file = (dir_ / "out" / "big.reg").string();
    std::ofstream(file, std::ios::binary) << "the old export";
    // Each round sets a different amount of room on the output folder before the same export.
    for (uint64_t room : {uint64_t{0}, uint64_t{1000}, uint64_t{150000}}) {
        ASSERT_TRUE(vpr::win::InjectFileFault((dir_ / "out").c_str(), vpr::win::FileFault::DiskFull, room));
        std::string error;
        EXPECT_EQ(vpr::win::ExportRegistryFile("HKEY_LOCAL_MACHINE\\SOFTWARE\\Big", file, &error), ERROR_DISK_FULL);
        // The fault is cleared right after the call, so it touches only this export and not the
        // checks or the next round.
        vpr::win::ClearFileFaults();
        EXPECT_NE(error.find("big.reg: No space left on device"), std::string::npos) << error;
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old export");
        // The folder holds one entry, the old file, so nothing written during the failed export is
        // left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), {}), 1);
    }
    // Without the fault the same export succeeds and the file then holds exactly what Export
    // returns for the key.
    ASSERT_EQ(vpr::win::ExportRegistryFile("HKEY_LOCAL_MACHINE\\SOFTWARE\\Big", file, &error), ERROR_SUCCESS);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Export("HKEY_LOCAL_MACHINE\\SOFTWARE\\Big"));
}

// Each text is imported into an empty registry; the key's values after it,
// as exported, or the error that refused the whole text.
TEST_F(RegeditTextTest, ImportReadsTheTextAsRegeditDoes) {
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\T]\r\n";
    // Equal to head: head starts each input, key starts each expected export.
    const std::string key = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\T]\r\n";
    struct Case {
        const char* what;
        std::string text;
        std::string values;  // lines of [HKEY_LOCAL_MACHINE\T] as exported
    } cases[] = {
        {"continued with blanks around the backslash", head + "\"a\"=hex:01,02, \\  \r\n    03,04\r\n",
         "\"a\"=hex:01,02,03,04\r\n"},
        {"blank and comment lines inside a continuation",
         head + "\"a\"=hex:01,\\\r\n\r\n; between\r\n  02,\\\r\n  03\r\n\"b\"=\"x\"\r\n",
         "\"a\"=hex:01,02,03\r\n\"b\"=\"x\"\r\n"},
        {"a comment after a value", head + "\"d\"=dword:00000010 ; sixteen\r\n\"s\"=\"x;y\" ;c\r\n\"h\"=hex:01 ;c\r\n",
         "\"d\"=dword:00000010\r\n\"h\"=hex:01\r\n\"s\"=\"x;y\"\r\n"},
        {"expandable strings and lists without a NUL get one",
         head + "\"e\"=hex(2):41,42\r\n\"l\"=hex(7):4c,69,6e,65\r\n\"m\"=hex(7):4c,69,6e,65,00\r\n\"n\"=hex(7):\r\n"
                "\"o\"=hex(7):61,00,00\r\n\"x\"=hex(2):41,00,00\r\n",
         "\"e\"=hex(2):41,42,00\r\n\"l\"=hex(7):4c,69,6e,65,00\r\n\"m\"=hex(7):4c,69,6e,65,00\r\n\"n\"=hex(7):\r\n"
         "\"o\"=hex(7):61,00,00\r\n\"x\"=hex(2):41,00,00\r\n"},
        {"comment lines start with ; or #; inside a continuation only ;",
         head + "  # hash\r\n\"a\"=hex:01,\\\r\n ; inside\r\n  02\r\n; ends in \\\r\n#,\\\r\n\"b\"=\"x\"\r\n",
         "\"a\"=hex:01,02\r\n\"b\"=\"x\"\r\n"},
        // What was read when the text ends inside continued data is the value.
        {"the text ends after a continuation", head + "\"V\"=hex(0):56,61,6c,75,65,\\\r\n",
         "\"V\"=hex(0):56,61,6c,75,65\r\n"},
        {"an expandable string ends the text after a continuation", head + "\"P\"=hex(2):25,50,41,54,48,25,\\",
         "\"P\"=hex(2):25,50,41,54,48,25,00\r\n"},
        {"binary data end the text after a continuation, blank and comment lines",
         head + "\"B\"=hex:11,22,33,44,55,\\\r\n\r\n; last\r\n", "\"B\"=hex:11,22,33,44,55\r\n"},
        {"a comment after the backslash", head + "\"a\"=hex:25,5c,  \\  ;comment\r\n  26\r\n",
         "\"a\"=hex:25,5c,26\r\n"},
        {"a data line without the backslash ends the data", head + "\"a\"=hex:63,61,74,;comment\r\n\"b\"=\"x\"\r\n",
         "\"a\"=hex:63,61,74\r\n\"b\"=\"x\"\r\n"},
        {"blanks and tabs around @, = and the data", head + "\t@\t=\tdword:\t00000008\t\r\n", "@=dword:00000008\r\n"},
        {"lines ending in a CR alone", "REGEDIT4\r\r[HKEY_LOCAL_MACHINE\\T]\r\"a\"=\"b\"\r\"c\"=hex:01,\\\r  02\r",
         "\"a\"=\"b\"\r\n\"c\"=hex:01,02\r\n"},
        {"values after a deleted key go nowhere",
         head + "\"kept\"=\"1\"\r\n[-HKEY_LOCAL_MACHINE\\T\\Gone]\r\n\"v\"=\"x\"\r\n@=\"y\"\r\n", "\"kept\"=\"1\"\r\n"},
        {"a deletion with a comment", head + "\"v\"=\"x\"\r\n\"v\"=- ;gone\r\n", ""},
    };
    for (const Case& c : cases) {
        // Each case imports into a database of its own, named by its index in the array, so values
        // from one case cannot show in another.
        Use((std::string("import-") + std::to_string(&c - cases) + ".db").c_str());
        std::string error;
        ASSERT_EQ(vpr::win::ImportRegistryText(c.text, &error), ERROR_SUCCESS) << c.what << ": " << error;
        // The export lists the values by name and ends the key with a blank line.
        EXPECT_EQ(Export("HKEY_LOCAL_MACHINE\\T"), key + c.values + "\r\n") << c.what;
    }
}

// A malformed line costs only its own value: the others are imported and
// the line is named with its number.
TEST_F(RegeditTextTest, AMalformedLineCostsOnlyItsOwnValue) {
    const std::string head = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\T]\r\n\"first\"=\"1\"\r\n";  // lines 1-3
    const std::string tail = "\"last\"=\"2\"\r\n";
    const std::string imported = "\"first\"=\"1\"\r\n\"last\"=\"2\"\r\n";
    struct Case {
        const char* what;
        std::string lines;  // from line 4
        const char* skipped;
    } cases[] = {
        {"no comma before the backslash", "\"v\"=hex:64,65,20\\\r\n  66\r\n", "line 4: hex data continued without a comma"},
        {"a continued line starting with a comma", "\"v\"=hex:64,\\\r\n  ,65\r\n", "line 4: a continued line"},
        {"a lone backslash inside continued data", "\"v\"=hex:64,\\\r\n\\\r\n  65\r\n", "line 4: a line holding only"},
        {"the escape \\0 in a string", "\"v\"=\"a\\0b\"\r\n", "line 4: a string holds the escape"},
        {"odd hex digits", "\"v\"=hex:0\r\n", "line 4: hex bytes"},
        {"a broken key line, and its values", "[HKEY_LOCAL_MACHINE\\U\r\n\"u\"=\"x\"\r\n[HKEY_LOCAL_MACHINE\\T]\r\n",
         "line 4: a key line must end with ]"},
        {"a # line inside continued data",
         "\"v\"=hex(7):4c,69,6e,65,20,\\\r\n63,6f,6e,63,61,74,\\\r\n#comment\r\n65,6e,\\;comment\r\n"
         "61,74,69,6f,6e,00,00\r\n",
         "line 4: a line starting with # inside continued hex data"},
    };
    for (const Case& c : cases) {
        Use((std::string("skip-") + std::to_string(&c - cases) + ".db").c_str());
        std::string error;
        std::vector<std::string> skipped;
        // The third argument collects skipped lines, and with it a malformed line does not fail
        // the import. The same "hex:0" line refuses the whole text in the next test, where no list
        // is passed.
        ASSERT_EQ(vpr::win::ImportRegistryText(head + c.lines + tail, &error, &skipped), ERROR_SUCCESS)
            << c.what << ": " << error;
        ASSERT_FALSE(skipped.empty()) << c.what;
        // Only the first skipped entry is checked, and only by its prefix.
        EXPECT_EQ(skipped.front().rfind(c.skipped, 0), 0u) << c.what << ": " << skipped.front();
        // Both first and last are present, so lines on each side of the bad one were read. In the
        // broken key case the later [T] line sends last back to T.
        EXPECT_EQ(Export("HKEY_LOCAL_MACHINE\\T"), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\T]\r\n" + imported + "\r\n")
            << c.what;
    }
    // Lines of a key that was not read are named, each with its number.
    Use("skip-key.db");
    std::string error;
    std::vector<std::string> skipped;
    ASSERT_EQ(vpr::win::ImportRegistryText(head + "[HKEY_NOWHERE\\U]\r\n\"u\"=\"x\"\r\n", &error, &skipped),
              ERROR_SUCCESS);
    // The value line is named too, and it refers back to the number of the key line it belonged
    // to.
    EXPECT_EQ(skipped, (std::vector<std::string>{"line 4: unknown root key in [HKEY_NOWHERE\\U]",
                                                 "line 5: a value of the key line 4 that was not read"}));
}

TEST_F(RegeditTextTest, MalformedTextsAndTextsBeyondWindowsLimitsChangeNothing) {
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Before", "v", REG_SZ, "x\0"s);
    const std::string before = Export();
    const std::string good = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\New]\r\n\"n\"=\"1\"\r\n";
    std::string deep = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE";
    // 513 levels, one more than the text is allowed to hold.
    for (int i = 0; i < 513; ++i) deep += "\\k";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"odd hex digits", good + "\"v\"=hex:0\r\n", "line 4: hex bytes"},
        {"bytes without a comma", good + "\"v\"=hex:01 02\r\n", "line 4: hex bytes are separated"},
        {"an empty dword", good + "\"v\"=dword:\r\n", "line 4: dword:"},
        {"text after a string", good + "\"v\"=\"a\" b\r\n", "line 4: nothing but a comment"},
        {"a broken type", good + "\"v\"=hex(2:41\r\n", "line 4: hex(type): expected"},
        {"a name without its quote", good + "\"v=1\r\n", "line 4: = expected"},
        {"a key name of 256 characters", good + "[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\r\n",
         "line 4: the key name"},
        {"a key 513 levels deep", good + deep.substr(10) + "]\r\n", "line 4: the key is 513 levels deep"},
        {"a value name of 16384 characters", good + "\"" + std::string(16384, 'v') + "\"=\"x\"\r\n",
         "line 4: the value name is longer than 16383"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(vpr::win::ImportRegistryText(c.text, &error), ERROR_INVALID_DATA) << c.what;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(Export(), before) << c.what;
        std::string checked;
        // The check reads the text without changing the registry and gives the same message as the
        // import.
        EXPECT_FALSE(vpr::win::CheckRegistryText(c.text, &checked)) << c.what;
        EXPECT_EQ(checked, error) << c.what;
    }
    // At the limits the text is taken.
    std::string error;
    // substr(10, size - 12) drops the 10 characters of "REGEDIT4\r\n" and the last "\\k", leaving
    // 512 levels. Together with the 255-character key name and 16,383-character value name, each
    // part is one under its refused case.
    std::string atLimits = good + "[HKEY_LOCAL_MACHINE\\" + std::string(255, 'k') + "]\r\n\"" +
                           std::string(16383, 'v') + "\"=\"x\"\r\n" + deep.substr(10, deep.size() - 12) + "]\r\n";
    EXPECT_EQ(vpr::win::ImportRegistryText(atLimits, &error), ERROR_SUCCESS) << error;
}

// Long hex data: lines of at most 80 columns ending in ",\", the next ones
// starting with two blanks, each line as full as it can be, and the text
// reads back to the same bytes.
TEST_F(RegeditTextTest, ExportWrapsLongDataAt80ColumnsAndReadsBack) {
    for (size_t nameLength : {size_t{1}, size_t{20}, size_t{75}}) {
        for (size_t size : {size_t{0}, size_t{23}, size_t{24}, size_t{25}, size_t{48}, size_t{300}}) {
            std::string what = std::to_string(nameLength) + "/" + std::to_string(size);
            std::string data(size, '\0');
            // Multiplying by 37 spreads the byte values, so wrapped lines are not made of one
            // repeated byte.
            for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 37);
            std::string name(nameLength, 'n');
            // replace changes what itself, so from here on it reads like "20-300", in the second
            // database name and in the messages.
            Use(("wrap-" + what.replace(what.find('/'), 1, "-") + "-a.db").c_str());
            Set(HKEY_LOCAL_MACHINE, "W", name.c_str(), REG_BINARY, data);
            std::string text = Export("HKEY_LOCAL_MACHINE\\W");

            // The prefix is the name plus eight characters: two quotes and =hex:.
            std::string prefix = "\"" + name + "\"=hex:";
            size_t at = text.find(prefix);
            ASSERT_NE(at, std::string::npos) << what;
            for (bool first = true;; first = false) {
                size_t end = text.find("\r\n", at);
                std::string line = text.substr(at, end - at);
                at = end + 2;
                // A long name may push the first line past 80 columns by one byte and the
                // backslash. A name of 75 gives an 83-character prefix and a limit of 87.
                EXPECT_LE(line.size(), first ? std::max<size_t>(80, prefix.size() + 4) : 80u) << what << ": " << line;
                if (!first) {
                    EXPECT_EQ(line.substr(0, 2), "  ") << what;
                }
                // A line that does not end in a backslash is the last line of the value.
                if (line.empty() || line.back() != '\\') break;
                EXPECT_EQ(line.substr(line.size() - 2), ",\\") << what;
                // Each byte takes three columns, "xx,", so a continued line of 77 or fewer could
                // still take one more within 80. Two blanks, 25 bytes and the backslash make 78.
                EXPECT_GE(line.size(), 78u) << what << ": " << line;  // no room was left for another byte
            }

            Use(("wrap-" + what + "-b.db").c_str());
            std::string error;
            ASSERT_EQ(vpr::win::ImportRegistryText(text, &error), ERROR_SUCCESS) << what << ": " << error;
            EXPECT_EQ(Export("HKEY_LOCAL_MACHINE\\W"), text) << what;
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "W", 0, KEY_READ, &key), ERROR_SUCCESS);
            // One byte more than the data, filled with x, so got shows the stored length, and the
            // zero-size case still has a buffer.
            std::string back(size + 1, 'x');
            DWORD got = static_cast<DWORD>(back.size());
            ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(back.data()), &got),
                      ERROR_SUCCESS);
            EXPECT_EQ(back.substr(0, got), data) << what;
            RegCloseKey(key);
        }
    }
}

}  // namespace
