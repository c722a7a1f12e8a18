/*
 * Turns each prompt into a field list (a kind tag followed by UTF-16 texts) and asks it over the
 * PlayerLink. Answers are checked before use. When no answer comes or it is malformed, a question
 * reads as no and a notice goes to stderr. RelayedMessageSink falls back to the headless sink in
 * that case.
 */
#include "shell/relay/RelayedPrompts.h"

#include <cstdio>

#include "base/runtime/StrUtil.h"
#include "shell/relay/RelayProtocol.h"

namespace {

// A path from the player's side: whole, absolute, and bounded by the line already.
constexpr std::size_t kMaxPath = 4096;

WideString Wide(const std::string& text) { return StrUtil::ToWide(String(text.c_str())); }

// The kind is the first field and the texts follow in the order given, so each caller's order is
// what the other side reads by position.
WideStringVector Question(const char16_t* kind, std::initializer_list<std::string> texts) {
    WideStringVector fields;
    fields.PushBack(WideString(kind));
    for (const std::string& text : texts) fields.PushBack(Wide(text));
    return fields;
}

// An absent answer (the link could not answer) or an empty one is a no; only a first field exactly
// "1" is a yes.
bool IsYes(const std::optional<WideStringVector>& answer) {
    return answer && answer->Size() >= 1 && (*answer)[0].View() == u"1";
}

}  // namespace

bool RelayedPrompt::ChooseFile(const FileChoiceRequest& request, std::string& path) {
    const std::optional<WideStringVector> answer =
        link_.Ask(Question(Relay::kAskFile, {request.title, request.filterName, request.fileName,
                                             request.buttons.accept, request.buttons.decline}));
    // A chosen file needs exactly two fields, the yes flag and the path; {"1"} alone, or with
    // extra fields, gives no file.
    if (!IsYes(answer) || answer->Size() != 2) return false;
    std::string chosen;
    // A path that cannot be converted to UTF-8 gives no file.
    if (!StrUtil::WideToUtf8Std(chosen, (*answer)[1].Std())) return false;
    // Only an absolute path of at most kMaxPath bytes with no embedded NUL is taken; a NUL would
    // end the path early wherever it is used as a C string.
    if (chosen.empty() || chosen[0] != '/' || chosen.size() > kMaxPath || chosen.find('\0') != std::string::npos)
        return false;
    // path is written only on success, so on any failure the caller's value is left unchanged.
    path = chosen;
    return true;
}

void RelayedPrompt::ShowMessage(const std::string& text, const std::string& caption) {
    // No answer means the notice may not have been shown, so it goes to stderr instead.
    if (!link_.Ask(Question(Relay::kAskNotice, {text, caption})))
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

bool RelayedPrompt::AskYesNo(const std::string& text, const std::string& caption, const ButtonWords& buttons) {
    return IsYes(link_.Ask(Question(Relay::kAskYesNo, {text, caption, buttons.accept, buttons.decline})));
}

int RelayedMessageSink::Show(const WideString& text, const WideString& caption, int style) {
    WideStringVector question;
    question.PushBack(WideString(Relay::kAskMessage));
    question.PushBack(text);
    question.PushBack(caption);
    // The style travels as decimal text, e.g. YesNo|IconError as "20".
    question.PushBack(StrUtil::Int64ToWide(style));
    const std::optional<WideStringVector> answer = link_.Ask(question);
    const std::optional<int> result =
        answer && answer->Size() == 1 ? Relay::ParseNumber((*answer)[0]) : std::optional<int>();
    // Only a single field parsing to Ok, Yes or No is trusted; anything else, including a lost
    // link, gets the headless answer.
    if (result && (*result == MessageResult::Ok || *result == MessageResult::Yes || *result == MessageResult::No))
        return *result;
    return HeadlessMessageSink().Show(text, caption, style);
}
