#include "platform/headless/ScriptedUserPrompt.h"

bool ScriptedUserPrompt::ChooseFile(const FileChoiceRequest& request, std::string& path) {
    // The record is made before the script is read, so requests that get no scripted answer are
    // logged as well.
    shown.push_back({Kind::File, request.title, request.filterName});
    fileRequests.push_back(request);
    if (files.empty()) return false;
    const std::optional<std::string> answer = files.front();
    files.pop_front();
    if (!answer) return false;
    path = *answer;
    return true;
}

void ScriptedUserPrompt::ShowMessage(const std::string& text, const std::string& caption) {
    shown.push_back({Kind::Message, text, caption});
}

bool ScriptedUserPrompt::AskYesNo(const std::string& text, const std::string& caption, const ButtonWords& buttons) {
    // Both the question and its button words are recorded even when no answer remains.
    shown.push_back({Kind::Question, text, caption});
    questionButtons.push_back(buttons);
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}
