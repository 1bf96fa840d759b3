// Item keys: a node key (a tree's name, or "Personal", followed by a TAB)
// and then a folder's or an application's name. The root's key is empty; a
// tree's key is its node key alone.
#pragma once

#include "afxwin.h"

// Splits `key` after its first TAB: `nodeKey` is the text up to and including
// the TAB, `name` the rest. A key without a TAB has no node key: it is all name.
inline void SplitItemKey(LPCSTR key, CString& nodeKey, CString& name) {
    const CString whole = key ? key : "";
    const int tab = whole.Find('\t');
    nodeKey = whole.Left(tab + 1);
    name = whole.Mid(tab + 1);
}

// The tree part of a key: its node key without the TAB.
inline CString TreeOfItemKey(LPCSTR key) {
    CString nodeKey, name;
    SplitItemKey(key, nodeKey, name);
    return nodeKey.Left(nodeKey.GetLength() - 1);
}
