// What the attribute pages read of the open object through the launcher
// support library: the attributes asked for, looked up by exact name, and
// the stream attributes' texts.
#pragma once

#include <initializer_list>
#include <string>

#include "snapin/core/app_library.h"
#include "vpr/directory/client.h"

class CObjectAttributes {
public:
    // Reads the named attributes of the object (none when the read fails).
    CObjectAttributes(DIR_CONTEXT context, LPCSTR object, std::initializer_list<LPCSTR> names);
    // 0 when what was read is what the object holds (all of it or nothing);
    // else the directory status of the failed read.
    int Status() const { return m_status; }
    ~CObjectAttributes();
    CObjectAttributes(const CObjectAttributes&) = delete;
    CObjectAttributes& operator=(const CObjectAttributes&) = delete;

    // The first value of the attribute whose name equals `name`; null when
    // it came back without values or not at all.
    const KmappValue* First(LPCSTR name) const;
    // The first value as a text, whole: an octet string up to its first
    // zero byte (as the library's conversion reads it), any other syntax as
    // its own text. A page shows what is stored, whatever its edit lets a
    // person type, so that saving it writes back all of it.
    std::string Text(LPCSTR name) const;
    // The first 32-bit word of the first value; 0 when there is none.
    DWORD Word(LPCSTR name) const;

private:
    KmappAttribute* m_list = nullptr;
    int m_status = 0;
};

// The text a stream attribute holds, up to its first zero byte, into `text`:
// 0, with an empty text for a stream without a value (-602) or an empty
// one; else the status of the open or DIR_ERR_STORE for a failed read.
int ReadStreamText(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute, std::string* text);
