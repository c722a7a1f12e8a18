/*
 * Reads dotted version texts into lists of ints and compares them field by field from the left,
 * padding the shorter list with zeros; the text comparisons and the patch-chain rule build on
 * these two steps.
 */
#include "workflow/VersionCompare.h"

#include "base/runtime/StrUtil.h"
#include "workflow/WorkflowValues.h"

bool ParseVersion(const String& text, VersionParts& out) {
    out.Clear();
    StringVector fields;
    StrUtil::Split(text, ".", fields);
    for (const String& field : fields) {
        bool ok = false;
        const int value = StrUtil::ParseDec(field.CStr(), &ok);
        if (!ok) {
            // A partly read text keeps no fields, so CompareVersions compares it as all zeros.
            out.Clear();
            return false;
        }
        out.PushBack(value);
    }
    return true;
}

int CompareVersionParts(const VersionParts& a, const VersionParts& b) {
    const std::size_t count = a.Size() > b.Size() ? a.Size() : b.Size();
    for (std::size_t i = 0; i < count; ++i) {
        // "2" against "2.0.1" first differs at index 2, where 0 < 1, giving -1.
        const int left = i < a.Size() ? a[i] : 0;
        const int right = i < b.Size() ? b[i] : 0;
        if (left != right) return left < right ? -1 : 1;
    }
    return 0;
}

int CompareVersions(const String& a, const String& b) {
    VersionParts left;
    VersionParts right;
    ParseVersion(a, left);
    ParseVersion(b, right);
    return CompareVersionParts(left, right);
}

int CompareWithServerVersion(const String& version) { return CompareVersions(version, Workflow::ServerVersion()); }

std::function<bool(const WideString& from, const WideString& to)> VersionLeadsOn() {
    // Arguments are swapped: true only when to is strictly newer than from, so equal versions do
    // not lead on.
    return [](const WideString& from, const WideString& to) { return CompareVersions(String(to), String(from)) > 0; };
}
