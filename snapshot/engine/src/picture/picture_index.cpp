// Picture indexes and reading a row's records again.
#include "picture_index.h"

#include <algorithm>

#include "../core/text.h"
#include "snapshot/engine/engine_ui.h"

namespace snapshot {

namespace {

// Indexing a record takes less time than looking at the window messages, and
// a record's size is bounded: the messages are processed every so many
// records, which is still far more often than anyone could tell.
constexpr uint32_t kRecordsBetweenMessages = 256;

}  // namespace

void PictureIndex::Add(IndexRow row) { rows.push_back(std::move(row)); }

void PictureIndex::Sort() {
    auto less = [](const IndexRow& a, const IndexRow& b) {
        int order = CompareUpperCase(a.text, b.text);
        return order != 0 ? order < 0 : a.text < b.text;
    };
    // A picture lists directories and keys mostly in this order already.
    if (!std::is_sorted(rows.begin(), rows.end(), less)) std::stable_sort(rows.begin(), rows.end(), less);
}

void LoadPictureIndex(PictureReader& reader, PictureIndex* index) {
    std::string header;
    if (reader.ReadHeader(&header)) {
        uint32_t sinceMessages = kRecordsBetweenMessages;  // looked at before the first record
        while (!reader.AtEndOfFile()) {
            if (sinceMessages >= kRecordsBetweenMessages) {
                ProcessMessages();
                sinceMessages = 0;
            }
            // Most records are files or values, which are not indexed: a
            // directory's files are skipped in one go, and a row is made
            // only for the records other than values.
            uint32_t files = 0;
            if (!reader.SkipFileRecords(kRecordsBetweenMessages - sinceMessages, &files)) break;
            sinceMessages += files;
            if (files > 0) continue;
            ++sinceMessages;
            uint32_t tag = 0;
            if (!reader.ReadTag(&tag)) break;
            bool read = true;
            if (tag == kTagValue) {
                read = reader.SkipValueRecord();
            } else {
                IndexRow row;
                row.position = reader.Position();
                switch (tag) {
                case kTagDirectory: read = reader.ReadString(&row.text); break;
                case kTagKey: read = reader.ReadKeyRecord(&row.text); break;
                case kTagGroupItem: {
                    auto item = std::make_shared<GroupItem>();
                    read = reader.ReadGroupItemRecord(item.get());
                    row.text = item->group + item->text3;
                    row.item = std::move(item);
                    break;
                }
                default: read = false;
                }
                if (read) index->Add(std::move(row));
            }
            if (!read) break;
        }
    }
    index->Sort();
}

std::vector<RowPair> MarkDifferences(PictureIndex& before, PictureIndex& after) {
    std::vector<RowPair> pairs;
    size_t b = 0;
    for (size_t a = 0; a < after.rows.size(); ++a) {
        IndexRow& row = after.rows[a];
        int order = 1;
        while (b < before.rows.size() && (order = CompareUpperCase(before.rows[b].text, row.text)) < 0)
            before.rows[b++].deleted = true;
        if (b < before.rows.size() && order == 0) {
            pairs.push_back({b, a});
            ++b;
        } else {
            row.isNew = true;
        }
    }
    for (; b < before.rows.size(); ++b) before.rows[b].deleted = true;
    return pairs;
}

bool ReadDirectoryFiles(PictureReader& reader, const IndexRow& row, std::vector<FileRecord>* files) {
    std::string path;
    if (!reader.Seek(row.position) || !reader.ReadString(&path)) {
        files->clear();
        return false;
    }
    return reader.ReadFileRecords(files);
}

bool ReadKeyValues(PictureReader& reader, const IndexRow& row, std::vector<RegValueRecord>* values) {
    values->clear();
    std::string key;
    if (!reader.Seek(row.position) || !reader.ReadKeyRecord(&key)) return false;
    while (!reader.AtEndOfFile()) {
        uint64_t tagStart = reader.Position();
        uint32_t tag = 0;
        if (!reader.ReadTag(&tag)) return false;
        if (tag != kTagValue) {
            reader.Seek(tagStart);
            break;
        }
        RegValueRecord record;
        if (!reader.ReadRegValueRecord(&record)) return false;
        values->push_back(std::move(record));
    }
    return true;
}

}  // namespace snapshot
