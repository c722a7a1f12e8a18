/*
 * Parses XML text leniently into a tree of CXmlNode and CXmlAttr. Their names, texts and values
 * are slices into the reader's own copy of the text, and entities stay encoded until
 * DecodeEntities is applied. CXmlReader::Build copies the text, skips a leading "<?" declaration
 * and hands the root element to CXmlNode::Parse, which recurses through ParseAttributes and
 * ParseContent. Nodes and attributes come from fixed-size blocks owned by the reader, so every
 * slice and pointer stays valid until FreeAll.
 */
#include "base/xml/XmlReader.h"

#include <new>

#include "base/xml/XmlText.h"

namespace NXml {
namespace {

using XmlText::IsBlank;

const char* SkipBlanks(const char* p, const char* end) { return XmlText::SkipBlanks(p, end); }

const char* FindChar(const char* p, const char* end, char c) {
    const void* found = p < end ? std::memchr(p, c, static_cast<std::size_t>(end - p)) : nullptr;
    return found ? static_cast<const char*>(found) : end;
}

// Past the next "-->" and the blanks after it; the end when the comment never closes.
const char* SkipComment(const char* p, const char* end) {
    // Each '-' that does not open "-->" is stepped over by the loop's increment.
    for (; p < end; ++p) {
        p = FindChar(p, end, '-');
        if (end - p >= 3 && p[1] == '-' && p[2] == '>') return SkipBlanks(p + 3, end);
    }
    return end;
}

// At an element's start: comments ("!...-->") are passed over together with the '<' that follows each.
const char* SkipComments(const char* p, const char* end) {
    while (p < end && *p == '!') {
        p = SkipComment(p, end);
        if (p < end) ++p;
    }
    return p;
}

// A name ends at a blank or at any of / < = >, and it may be empty, as in "<=x>".
const char* NameEnd(const char* p, const char* end) {
    while (p < end && !IsBlank(*p) && *p != '/' && *p != '<' && *p != '=' && *p != '>') ++p;
    return p;
}

CXmlSlice Slice(const char* first, const char* last) { return {first, static_cast<std::size_t>(last - first)}; }

template <class T>
T* FindCyclic(const Vector<T*>& items, int& position, const char* name, const CXmlSlice T::* field) {
    const std::size_t count = items.Size();
    if (count == 0) return nullptr;
    const std::size_t start = static_cast<std::size_t>(position) % count;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t k = (start + n) % count;
        if ((items[k]->*field).Equals(name)) {
            position = static_cast<int>(k + 1);
            return items[k];
        }
    }
    position = static_cast<int>(start + 1);
    return nullptr;
}

}  // namespace

CXmlNode* CXmlNode::FindChild(const char* name) { return FindCyclic(children_, childSearch_, name, &CXmlNode::name_); }

CXmlAttr* CXmlNode::FindAttr(const char* name) { return FindCyclic(attributes_, attrSearch_, name, &CXmlAttr::name); }

void CXmlNode::Reset() {
    attributes_.Clear();
    children_.Clear();
    name_ = {};
    text_ = {};
    href_ = data_ = nullptr;
    childSearch_ = attrSearch_ = 0;
}

const char* CXmlNode::Parse(const char* p, CXmlReader& reader, int depth) {
    const char* end = reader.end_;
    // Reset clears what an earlier parse left, since root_ is parsed again after Clear.
    Reset();
    p = SkipBlanks(SkipComments(p, end), end);
    if (p >= end) return p;
    const char* nameEnd = NameEnd(p, end);
    name_ = Slice(p, nameEnd);
    p = SkipBlanks(nameEnd, end);
    if (p < end && *p != '>' && *p != '/') p = ParseAttributes(p, reader);
    if (p >= end) return p;
    if (*p == '>') return ParseContent(p + 1, reader, depth);
    if (*p == '/') return p + 1 < end ? p + 2 : end;  // past "/>", never past the end
    return p;  // anything else ends the element without content
}

const char* CXmlNode::ParseAttributes(const char* p, CXmlReader& reader) {
    const char* end = reader.end_;
    for (;;) {
        p = SkipBlanks(p, end);
        if (p >= end || *p == '/' || *p == '>') return p;
        const char* nameEnd = NameEnd(p, end);
        const CXmlSlice name = Slice(p, nameEnd);
        p = SkipBlanks(nameEnd, end);
        // Without '=' and a '"'-quoted value, attribute parsing stops at that character. Parse
        // then ends the element without content, and the parent continues from there.
        if (p >= end || *p != '=') return p;
        p = SkipBlanks(p + 1, end);
        if (p >= end || *p != '"') return p;
        // An unclosed quote makes the value run to the end of the text.
        const char* close = FindChar(p + 1, end, '"');
        CXmlAttr* attr = reader.NewAttr();
        attr->name = name;
        attr->value = Slice(p + 1, close);
        // href_ and data_ keep the last attribute with that name.
        if (name.Equals("href")) href_ = attr;
        if (name.Equals("data")) data_ = attr;
        attributes_.PushBack(attr);
        p = close < end ? close + 1 : end;
    }
}

const char* CXmlNode::ParseContent(const char* p, CXmlReader& reader, int depth) {
    const char* end = reader.end_;
    for (;;) {
        p = SkipBlanks(p, end);
        if (p >= end) return p;
        if (*p != '<') {
            const char* close = FindChar(p, end, '<');
            text_ = Slice(p, close);  // the last run wins; its trailing blanks stay
            p = close;
            continue;
        }
        // Any closing tag ends the current element, whatever name it carries. A "</" with no '>'
        // after it ends the whole text.
        if (p + 1 < end && p[1] == '/') return FindChar(p, end, '>') < end ? FindChar(p, end, '>') + 1 : end;
        if (p + 1 < end && p[1] == '!') {
            p = SkipComment(p + 1, end);
            continue;
        }
        // Too deep: the rest of the text is not read.
        if (depth + 1 >= XmlText::kMaxDepth) return end;
        CXmlNode* child = reader.NewNode();
        children_.PushBack(child);
        // The child starts after its '<' and returns the point where its element ends.
        p = child->Parse(p + 1, reader, depth + 1);
    }
}

CXmlReader::CXmlReader(const char* text, const char* end) { Build(text, end); }

CXmlReader::~CXmlReader() { FreeAll(); }

void CXmlReader::Build(const char* text, const char* end) {
    // Built in locals, and an empty text ends here: GCC assumes that operator new may
    // change the members, and then warns of a copy from Clear's null text and of reads
    // past its one-byte copy, both of which the length of 0 rules out.
    const std::size_t length = text && end > text ? static_cast<std::size_t>(end - text) : 0;
    // The copy always has a terminator and at least one byte, so end_ is valid even for empty
    // text.
    char* copy = new char[length + 1];
    copy[length] = '\0';
    copy_ = copy;
    copyLength_ = length;
    end_ = copy;
    if (length == 0) return;
    std::memcpy(copy, text, length);
    // The text ends at its first NUL, as the copy's terminator would end it.
    end_ = copy + std::strlen(copy);

    // Text before the first '<' is ignored. After a "<?" declaration, the root starts at the next
    // '<'.
    const char* p = FindChar(copy_, end_, '<');
    if (p >= end_) return;
    ++p;
    if (p < end_ && *p == '?') {
        p = FindChar(p, end_, '<');
        if (p >= end_) return;
        ++p;
    }
    root_.Parse(p, *this, 0);
}

void CXmlReader::FreeAll() {
    root_.Reset();
    for (NodeBlock* block : nodeBlocks_) delete block;
    for (AttrBlock* block : attrBlocks_) delete block;
    nodeBlocks_.Clear();
    attrBlocks_.Clear();
    // Setting the used counts to kBlockSize makes the next NewNode or NewAttr allocate a fresh
    // block.
    nodesUsed_ = attrsUsed_ = kBlockSize;
    delete[] copy_;
    copy_ = nullptr;
    copyLength_ = 0;
    end_ = nullptr;
}

// Leaves an empty reader with a one-byte copy and an empty root that can still be queried.
void CXmlReader::Clear() {
    FreeAll();
    Build(nullptr, nullptr);
}

// Counts whole blocks, used or not, plus the terminator.
std::size_t CXmlReader::GetSize() const {
    return sizeof(*this) + copyLength_ + 1 + nodeBlocks_.Size() * sizeof(NodeBlock) +
           attrBlocks_.Size() * sizeof(AttrBlock);
}

CXmlNode* CXmlReader::NewNode() {
    if (nodesUsed_ == kBlockSize) {
        // Blocks are held by pointer and never moved, so the nodes already handed out keep their
        // addresses as more are added.
        nodeBlocks_.PushBack(new NodeBlock());
        nodesUsed_ = 0;
    }
    return &nodeBlocks_.Back()->items[nodesUsed_++];
}

CXmlAttr* CXmlReader::NewAttr() {
    if (attrsUsed_ == kBlockSize) {
        attrBlocks_.PushBack(new AttrBlock());
        attrsUsed_ = 0;
    }
    return &attrBlocks_.Back()->items[attrsUsed_++];
}

void DecodeEntities(String& text) {
    if (text.Find("&") < 0) return;
    String decoded;
    XmlText::AppendDecoded(decoded, text.begin(), text.end());
    text = decoded;
}

}  // namespace NXml
