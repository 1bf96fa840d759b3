// CTextFilesPage: the "Text Files" page of an application object (dialog
// 324): the edits the application makes to text files on a workstation,
// kept in the stream "App:Text Files" as text add (kind 11) and text find
// (kind 12) entries. One list line per edit, sorted by file, its
// CTextFileItem row as the line's data.
#pragma once

#include "snapin/distribution/distribution_page.h"
#include "snapin/distribution/text_file_item.h"

class CTextFilesPage : public CDistributionPage {
public:
    CTextFilesPage();
    ~CTextFilesPage() override;

    // 1 when a shown line has the file and the text (and, unless the find
    // text is empty, the find text), compared exactly.
    BOOL IsDuplicateRow(const CString& file, const CString& text, const CString& findText) const;

protected:
    BOOL OnInitDialog() override;
    bool AddEntry(const TemplateEntry& entry) override;
    void IndexShownLines() override;
    void DisableForReading() override;
    void OnReadFinished() override;
    void ApplyRights() override;
    LONG WriteRows(HFILE file) override;

    afx_msg void OnImportButton() { OnImport(); }
    afx_msg void OnAdd();
    afx_msg void OnModify();
    afx_msg void OnDelete();
    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnDeleteItem(NMHDR* header, LRESULT* result);
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CTextFileItem* RowOf(int line) const;
    // Inserts a line for the row, which it then owns; the line, or -1 (the
    // row is deleted).
    int InsertRow(CTextFileItem* row);
    // The row's keys in the duplicate test of a read.
    void IndexRow(const CTextFileItem& row);

    CListCtrl m_list;
};
