/*
 * Tests KMAPPGetObjectAttributes against the fixture's tree. Each value comes back in its
 * directory form (a string, a DWORD, a typed name, or an open file handle for a stream), and
 * values of any length arrive whole. Attributes with no value or an unknown name are absent from
 * the list, and when the call returns nothing, KMAPPGetLastStatus tells why. Every list is handed
 * back through KMAPPFreeGetObjectAttributes, which also closes stream handles.
 */
#include <cstring>

#include "launcher_fixture.h"

namespace vpr::launcher {
namespace {

class AttributeListTest : public LauncherTest {};

// Walks the list by next; null when the name is not listed or the list is null.
const KmappAttribute* Find(const KmappAttribute* list, const char* name) {
    for (; list; list = list->next)
        if (std::strcmp(list->name, name) == 0) return list;
    return nullptr;
}

TEST_F(AttributeListTest, ValuesComeInTheirDirectoryForms) {
    App(".Word.sales.acme", "C:\\WORD\\WORD.EXE");
    tree.Set("Word.sales.acme", "App:Flags", {"0x1090"});
    tree.Set("Word.sales.acme", "App:Fault Tolerance", {"Excel.sales.acme;7;30"});
    tree.Set("Word.sales.acme", "App:Contacts", {"jdoe.sales.acme"});
    tree.Stream("Word.sales.acme", "App:Startup Script", "MAP G:=SYS:\r\n");

    LPCSTR names[] = {"App:Path", "App:Flags", "App:Fault Tolerance", "App:Contacts",
                      "App:Startup Script", "App:Caption", "No Such Attribute", "App:Icon"};
    KmappAttribute* list = KMAPPGetObjectAttributes(context, ".Word.sales.acme", names, 8);
    ASSERT_NE(list, nullptr);

    const KmappAttribute* path = Find(list, "App:Path");
    ASSERT_TRUE(path && path->values);
    // 16 is the path's character count, so length leaves out the terminating zero.
    EXPECT_EQ(path->values->length, 16u);
    EXPECT_STREQ(static_cast<const char*>(path->values->data), "C:\\WORD\\WORD.EXE");
    char text[10];
    KMAPPOctetToString(path->values, text, sizeof text);
    // Ten bytes hold nine characters and the zero.
    EXPECT_STREQ(text, "C:\\WORD\\W");  // cut to the buffer

    const KmappAttribute* flags = Find(list, "App:Flags");
    ASSERT_TRUE(flags && flags->values);
    EXPECT_EQ(*static_cast<const DWORD*>(flags->values->data), 0x1090u);

    const KmappAttribute* tolerance = Find(list, "App:Fault Tolerance");
    ASSERT_TRUE(tolerance && tolerance->values);
    auto typed = static_cast<const DirTypedName*>(tolerance->values->data);
    EXPECT_STREQ(typed->name, "Excel.sales.acme");
    // The stored "Excel.sales.acme;7;30" is split into name, level and interval.
    EXPECT_EQ(typed->level, 7u);
    EXPECT_EQ(typed->interval, 30u);

    const KmappAttribute* contacts = Find(list, "App:Contacts");
    ASSERT_TRUE(contacts && contacts->values);
    EXPECT_STREQ(static_cast<const char*>(contacts->values->data), "jdoe.sales.acme");

    // A stream value is an open handle that reads the stream's bytes.
    const KmappAttribute* script = Find(list, "App:Startup Script");
    ASSERT_TRUE(script && script->values);
    HFILE file = *static_cast<const HFILE*>(script->values->data);
    char bytes[32] = {};
    // The stream holds 13 bytes; seeking past "MAP " leaves 9 to read, fewer than the 32 asked
    // for.
    EXPECT_EQ(_llseek(file, 4, 0), 4);
    EXPECT_EQ(_lread(file, bytes, sizeof bytes), 9u);
    EXPECT_STREQ(bytes, "G:=SYS:\r\n");

    EXPECT_NE(Find(list, "App:Caption"), nullptr);
    EXPECT_EQ(Find(list, "No Such Attribute"), nullptr);
    EXPECT_EQ(Find(list, "App:Icon"), nullptr);  // no value

    KMAPPFreeGetObjectAttributes(list);
    // Freeing the list closed the stream's handle.
    EXPECT_EQ(_lread(file, bytes, 1), static_cast<UINT>(HFILE_ERROR));
}

// A value larger than one reply of the directory (16 KB) is read whole,
// asked for by name or among all attributes.
TEST_F(AttributeListTest, AValueOfAnyLengthIsReadWhole) {
    App(".Word.sales.acme");
    LPCSTR names[] = {"App:Caption", "App:Path"};
    // Lengths just under, at, just over and far past one 16384-byte reply.
    for (size_t length : {16000u, 16384u, 20000u, 300000u}) {
        std::string caption(length, 'c');
        caption.back() = 'z';
        tree.Set("Word.sales.acme", "App:Caption", {caption});
        // Each length is read once by name and once with no names, which asks for all attributes.
        for (auto [wanted, count] : {std::pair<const LPCSTR*, DWORD>{names, 2}, {nullptr, 0}}) {
            KmappAttribute* list = KMAPPGetObjectAttributes(context, ".Word.sales.acme", wanted, count);
            EXPECT_EQ(KMAPPGetLastStatus(), 0) << length;
            const KmappAttribute* read = Find(list, "App:Caption");
            ASSERT_TRUE(read && read->values) << length;
            // The char pointer is compared with the string by content, so a cut or padded value
            // fails.
            EXPECT_EQ(static_cast<const char*>(read->values->data), caption) << length;
            EXPECT_NE(Find(list, "App:Path"), nullptr) << length;
            KMAPPFreeGetObjectAttributes(list);
        }
    }
}

// Nothing is told apart from a failed read by the last status.
TEST_F(AttributeListTest, TheLastStatusSaysWhyNothingCameBack) {
    App(".Word.sales.acme");
    LPCSTR names[] = {"App:Icon"};
    EXPECT_EQ(KMAPPGetObjectAttributes(context, ".Nobody.acme", names, 1), nullptr);
    EXPECT_EQ(KMAPPGetLastStatus(), DIR_ERR_NO_SUCH_OBJECT);
    KmappAttribute* list = KMAPPGetObjectAttributes(context, ".Word.sales.acme", names, 1);
    // Status 0 tells this read apart from the failed one above, though neither lists the icon.
    EXPECT_EQ(KMAPPGetLastStatus(), 0);  // read: the icon has no value
    KMAPPFreeGetObjectAttributes(list);
    tree.LogIn("jdoe.sales.acme");
    DIR_CONTEXT own = KMAPPAllocContextHandle();
    ASSERT_GT(own, 0);
    // Read as jdoe, who is given no rights on Word in this test, the call fails for access.
    EXPECT_EQ(KMAPPGetObjectAttributes(own, ".Word.sales.acme", names, 1), nullptr);
    EXPECT_EQ(KMAPPGetLastStatus(), DIR_ERR_NO_ACCESS);
    KMAPPFreeContextHandle(own);
    // A null object name is a caller error rather than a directory one, so the status is the
    // library's own code.
    EXPECT_EQ(KMAPPGetObjectAttributes(context, nullptr, names, 1), nullptr);
    EXPECT_EQ(KMAPPGetLastStatus(), KMAPP_ERR_BAD_PARAMETER);
}

TEST_F(AttributeListTest, AllAttributesWhenNoNamesAreGiven) {
    App(".Word.sales.acme");
    KmappAttribute* list = KMAPPGetObjectAttributes(context, ".Word.sales.acme", nullptr, 0);
    EXPECT_NE(Find(list, "App:Path"), nullptr);
    EXPECT_NE(Find(list, "App:Caption"), nullptr);
    KMAPPFreeGetObjectAttributes(list);
    // A missing object gives nothing in the all-attributes form too.
    EXPECT_EQ(KMAPPGetObjectAttributes(context, ".Nobody.acme", nullptr, 0), nullptr);
}

}  // namespace
}  // namespace vpr::launcher
