#pragma once
// The elevated instance's message boxes and questions, asked in the player's window over
// the link. Once the player's side has gone nobody can answer: messages then go to
// stderr, and every question reads as No, Cancel, or no file.
#include "platform/ui/UserPrompt.h"
#include "shell/relay/PlayerLink.h"
#include "shell/resources/MessageSink.h"

class RelayedPrompt final : public IUserPrompt {
public:
    explicit RelayedPrompt(PlayerLink& link) : link_(link) {}

    bool ChooseFile(const FileChoiceRequest& request, std::string& path) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption, const ButtonWords& buttons) override;

private:
    PlayerLink& link_;
};

class RelayedMessageSink final : public IMessageSink {
public:
    explicit RelayedMessageSink(PlayerLink& link) : link_(link) {}
    int Show(const WideString& text, const WideString& caption, int style) override;

private:
    PlayerLink& link_;
};
