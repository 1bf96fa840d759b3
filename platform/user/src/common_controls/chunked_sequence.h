// ChunkedSequence: a sequence reached by index that inserts and erases at
// any index without moving the items after it. The items live in chunks of
// at most kChunk pointers; a Fenwick tree of the chunks' sizes finds the
// chunk of an index in O(log n), and a cursor on the last chunk reached
// makes a walk through the indexes O(1) a step. A sorted list that takes
// its items in any order thus costs O(log n) an item rather than moving the
// rest of the list. Items are kept by pointer: a reference to an item stays
// valid until that item is erased.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vpr::user {

template <class T>
class ChunkedSequence {
public:
    ChunkedSequence() = default;
    ChunkedSequence(ChunkedSequence&& other) noexcept { *this = std::move(other); }
    ChunkedSequence& operator=(ChunkedSequence&& other) noexcept {
        chunks_ = std::move(other.chunks_);
        tree_ = std::move(other.tree_);
        size_ = std::exchange(other.size_, 0);
        cursor_ = std::exchange(other.cursor_, Cursor{});
        other.clear();
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& operator[](size_t index) {
        Cursor at = Locate(index);
        return *chunks_[at.chunk][index - at.start];
    }
    const T& operator[](size_t index) const {
        Cursor at = Locate(index);
        return *chunks_[at.chunk][index - at.start];
    }

    // Puts `item` at `index` (0 to size()); the items from there on move one up.
    void insert(size_t index, T item) {
        auto boxed = std::make_unique<T>(std::move(item));
        if (chunks_.empty()) {
            chunks_.emplace_back();
            Rebuild();
        }
        // The end of the sequence belongs to the last chunk.
        Cursor at = index == size_ ? Cursor{chunks_.size() - 1, size_ - chunks_.back().size()} : Locate(index);
        std::vector<std::unique_ptr<T>>& chunk = chunks_[at.chunk];
        size_t offset = index - at.start;
        ++size_;
        if (chunk.size() < kChunk) {
            chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(offset), std::move(boxed));
            Add(at.chunk, 1);
            cursor_ = at;
            return;
        }
        // A full chunk: items added after the last one start a chunk of
        // their own (a list filled in order stays in full chunks); any
        // other place splits the chunk in halves.
        std::vector<std::unique_ptr<T>> next;
        if (offset == chunk.size() && at.chunk + 1 == chunks_.size()) {
            next.push_back(std::move(boxed));
        } else {
            next.assign(std::make_move_iterator(chunk.begin() + kChunk / 2), std::make_move_iterator(chunk.end()));
            chunk.resize(kChunk / 2);
            if (offset <= kChunk / 2)
                chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(offset), std::move(boxed));
            else
                next.insert(next.begin() + static_cast<std::ptrdiff_t>(offset - kChunk / 2), std::move(boxed));
        }
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at.chunk) + 1, std::move(next));
        Rebuild();
    }
    void push_back(T item) { insert(size_, std::move(item)); }

    // Takes the item at `index` (below size()) away.
    void erase(size_t index) {
        Cursor at = Locate(index);
        std::vector<std::unique_ptr<T>>& chunk = chunks_[at.chunk];
        chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(index - at.start));
        --size_;
        if (chunk.empty()) {
            chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(at.chunk));
            Rebuild();
            return;
        }
        Add(at.chunk, -1);
        cursor_ = at;
    }

    void clear() {
        chunks_.clear();
        tree_.clear();
        size_ = 0;
        cursor_ = Cursor{};
    }

    static constexpr size_t kChunk = 512;

private:
    // A chunk and the index of its first item.
    struct Cursor {
        size_t chunk = static_cast<size_t>(-1);
        size_t start = 0;
    };

    // The chunk that holds `index` (below size()).
    Cursor Locate(size_t index) const {
        if (cursor_.chunk < chunks_.size()) {
            if (index >= cursor_.start && index - cursor_.start < chunks_[cursor_.chunk].size()) return cursor_;
            // The next chunk: a walk through the indexes.
            size_t next = cursor_.start + chunks_[cursor_.chunk].size();
            if (cursor_.chunk + 1 < chunks_.size() && index >= next && index - next < chunks_[cursor_.chunk + 1].size())
                return cursor_ = Cursor{cursor_.chunk + 1, next};
        }
        // The Fenwick descent: the last chunk whose items all stand before `index`.
        size_t chunk = 0, start = 0;
        size_t step = 1;
        while (step * 2 <= chunks_.size()) step *= 2;
        for (; step > 0; step /= 2) {
            if (chunk + step <= chunks_.size() && start + tree_[chunk + step - 1] <= index) {
                chunk += step;
                start += tree_[chunk - 1];
            }
        }
        return cursor_ = Cursor{chunk, start};
    }

    // Chunk `chunk` grew or shrank by `delta`.
    void Add(size_t chunk, int delta) {
        for (size_t i = chunk + 1; i <= tree_.size(); i += i & (~i + 1)) tree_[i - 1] += static_cast<size_t>(delta);
    }

    // The tree anew from the chunks' sizes, after chunks came or went.
    void Rebuild() {
        tree_.assign(chunks_.size(), 0);
        for (size_t i = 1; i <= tree_.size(); ++i) {
            tree_[i - 1] += chunks_[i - 1].size();
            size_t parent = i + (i & (~i + 1));
            if (parent <= tree_.size()) tree_[parent - 1] += tree_[i - 1];
        }
        cursor_ = Cursor{};
    }

    std::vector<std::vector<std::unique_ptr<T>>> chunks_;
    // Fenwick tree (1-based, stored from 0): entry i - 1 sums the sizes of
    // chunks i - lowbit(i) to i - 1.
    std::vector<size_t> tree_;
    size_t size_ = 0;
    mutable Cursor cursor_;
};

}  // namespace vpr::user
