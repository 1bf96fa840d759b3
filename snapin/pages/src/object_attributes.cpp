/*
 * Fetches named attributes of one directory object in a single call and keeps the returned linked
 * list until destruction hands it back to the library. Lookups walk that list by name and read the
 * first value as text or as a DWORD. ReadStreamText reads a whole stream attribute into a string.
 */
#include "snapin/pages/object_attributes.h"

#include <cstring>
#include <vector>

CObjectAttributes::CObjectAttributes(DIR_CONTEXT context, LPCSTR object, std::initializer_list<LPCSTR> names) {
    std::vector<LPCSTR> list(names);
    m_list = theAppLibrary.GetObjectAttributes(context, object, list.data(), static_cast<DWORD>(list.size()));
    // The status is recorded only when no list came back.
    if (!m_list) m_status = static_cast<int>(theAppLibrary.GetLastStatus());
}

CObjectAttributes::~CObjectAttributes() { theAppLibrary.FreeGetObjectAttributes(m_list); }

const KmappValue* CObjectAttributes::First(LPCSTR name) const {
    // The first node whose name matches wins; nodes without a name are skipped.
    for (const KmappAttribute* node = m_list; node; node = node->next)
        if (node->name && std::strcmp(node->name, name) == 0) return node->values;
    return nullptr;
}

std::string CObjectAttributes::Text(LPCSTR name) const {
    const KmappValue* value = First(name);
    if (!value || !value->data) return "";
    const char* bytes = static_cast<const char*>(value->data);
    // strnlen stops at the value's length, so text without a terminator is cut there, and text
    // with an earlier NUL ends at that NUL.
    return std::string(bytes, strnlen(bytes, value->length));
}

DWORD CObjectAttributes::Word(LPCSTR name) const {
    const KmappValue* value = First(name);
    // Values shorter than a DWORD read as 0; memcpy avoids an unaligned read of the data.
    if (!value || !value->data || value->length < sizeof(DWORD)) return 0;
    DWORD word = 0;
    std::memcpy(&word, value->data, sizeof word);
    return word;
}

int ReadStreamText(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute, std::string* text) {
    text->clear();
    HFILE file = HFILE_ERROR;
    int status = DirOpenStreamAttribute(context, object, attribute, DIR_STREAM_READ, &file);
    // A stream with no value counts as success with empty text.
    if (status == DIR_ERR_NO_STREAM_VALUE) return DIR_SUCCESS;
    if (status != DIR_SUCCESS) return status;
    LONG size = _llseek(file, 0, FILE_END);
    if (size < 0 || (size > 0 && _llseek(file, 0, FILE_BEGIN) != 0)) status = DIR_ERR_STORE;
    if (status == DIR_SUCCESS && size > 0) {
        text->resize(static_cast<size_t>(size));
        UINT read = _lread(file, text->data(), static_cast<UINT>(size));
        if (read != static_cast<UINT>(size)) status = DIR_ERR_STORE;
        // The text ends at its first NUL; after a failed read it is left empty.
        text->resize(status == DIR_SUCCESS ? std::strlen(text->c_str()) : 0);
    }
    _lclose(file);
    return status;
}
