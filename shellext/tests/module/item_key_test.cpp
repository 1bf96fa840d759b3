// Item keys split the same way for the cache, the items and the library
// binding: the node key keeps its TAB, the tree part is the node key without
// it, and a key without a TAB is all name.
#include <gtest/gtest.h>

#include "module/item_key.h"

namespace {

TEST(ItemKeyTest, SplitsAfterTheFirstTab) {
    struct Case {
        const char* key;
        const char* nodeKey;
        const char* name;
        const char* tree;
    };
    const Case cases[] = {
        {"TREE_A\tWord.acme", "TREE_A\t", "Word.acme", "TREE_A"},
        {"TREE_A\t", "TREE_A\t", "", "TREE_A"},
        {"Personal\tGames", "Personal\t", "Games", "Personal"},
        {"TREE_A\tFolder\tmore", "TREE_A\t", "Folder\tmore", "TREE_A"},
        {"\tWord.acme", "\t", "Word.acme", ""},
        {"Word.acme", "", "Word.acme", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CString nodeKey = "stale", name = "stale";
        SplitItemKey(c.key, nodeKey, name);
        EXPECT_STREQ(nodeKey, c.nodeKey);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(TreeOfItemKey(c.key), c.tree);
    }
    CString nodeKey = "stale", name = "stale";
    SplitItemKey(nullptr, nodeKey, name);
    EXPECT_TRUE(nodeKey.IsEmpty() && name.IsEmpty());
}

}  // namespace
