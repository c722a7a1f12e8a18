/*
 * Runs a worker thread for the hub link. ConnectionLoop cycles through the socket paths until one
 * opens, then sleeps in PacketWait until the wake event fires, data arrives or a pending write can
 * go on. The owner's thread uses only Send, Receive and the atomic flags. Send queues whole
 * messages and signals wake_, and FlushOutgoing cuts them into packets on the worker. OnPacketRead
 * joins incoming datagrams into messages for Receive. ClosePipe is the one place where the
 * connected state drops.
 */
#include "hublink/InterComClient.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "base/runtime/StrUtil.h"
#include "platform/ipc/RuntimePath.h"
#include "platform/process/ChildReaper.h"
#include "platform/process/ProcessSpawn.h"
#include "platform/process/ProgramsUser.h"

namespace VTInterCom {

namespace {

// Datagrams read in one go before the worker looks at its flags again.
constexpr int kMaxReadsPerWake = 64;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CInterComClient::CInterComClient(const StringVector& baseNames, const WideString& hubPath, int hubStartTimeoutMs,
                                 int triesPerName, const InterComHandshake& handshake, const LinkOptions& options)
    : handshake_(handshake),
      mayStartHub_(options.mayStartHub),
      hubStartTimeoutMs_(hubStartTimeoutMs),
      triesPerName_(triesPerName),
      attemptPeriodMs_(options.attemptPeriodMs),
      readBuffer_(kPacketBufferSize) {
    std::string folder = options.socketFolder.empty() ? OwnRuntimeFolder() : options.socketFolder;
    // An elevated launcher starts the hub as the player, and the hub listens in the
    // player's runtime folder, as the player's session names it: root looks there, with
    // the player's rights alone.
    if (options.socketFolder.empty() && ProgramsForThePlayerRunElsewhere()) {
        hubUser_ = ThePlayersAccount();
        folder = hubUser_ ? RuntimeFolderOfSession(ThePlayersEnvironment()) : std::string();
    }
    // One path per base name, in the given order; with no folder each path is an empty string.
    for (const String& name : baseNames) pipePaths_.push_back(folder.empty() ? std::string() : folder + "/" + name.CStr());
    std::string path;
    if (StrUtil::WideToUtf8Std(path, hubPath.Std())) hubPath_ = path;
    // Without its wake event the worker could never be stopped; the link then stays down.
    if (pipePaths_.empty() || !wake_.IsValid()) return;
    // If the thread cannot start, worker_ stays unjoinable and the destructor skips the join.
    try {
        worker_ = std::thread(&CInterComClient::ConnectionLoop, this);
    } catch (const std::system_error&) {
    }
}

CInterComClient::~CInterComClient() {
    // Both flags are set before the signal. A disconnected worker returns at its quit_ check; a
    // connected one first closes the pipe on disconnectRequest_ and returns on the next turn.
    quit_ = true;
    disconnectRequest_ = true;
    wake_.Signal();
    if (worker_.joinable()) worker_.join();
    // Nobody waits for a hub; the main loop reaps the ones still running when they end.
    for (ProcessHandle& hub : startedHubs_) ReapWhenEnded(std::move(hub));
}

bool CInterComClient::Send(ByteVector message) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!connected_) return false;
    outgoingMessages_.push_back(std::move(message));
    wake_.Signal();
    return true;
}

std::optional<ByteVector> CInterComClient::Receive(bool& reconnected) {
    std::lock_guard<std::mutex> guard(lock_);
    // Reported and cleared even when no message is waiting.
    reconnected = connectedSinceLastReceive_;
    connectedSinceLastReceive_ = false;
    if (incomingMessages_.empty()) return std::nullopt;
    ByteVector message = std::move(incomingMessages_.front());
    incomingMessages_.pop_front();
    incomingBytes_ -= message.Size();
    return message;
}

bool CInterComClient::IsConnected() {
    std::lock_guard<std::mutex> guard(lock_);
    return connected_;
}

void CInterComClient::RequestDisconnect() {
    disconnectRequest_ = true;
    wake_.Signal();
}

void CInterComClient::DisableAutoStart() { autoStartDisabled_ = true; }

void CInterComClient::ConnectionLoop() {
    std::size_t name = 0;
    int failures = 0;
    int waitMs = 0;
    // The disconnected period that is being timed, and the one that led to the last
    // connection: a disconnect request goes back to it, a lost link starts a new one.
    std::optional<std::int64_t> periodStart;
    std::optional<std::int64_t> savedPeriodStart;
    bool hubStartAllowed = true;
    for (;;) {
        ReapEndedHubs();
        if (!pipe_.IsOpen()) {
            if (quit_) return;
            waitMs = attemptPeriodMs_;
            if (name >= pipePaths_.size()) name = 0;
            if (!periodStart) periodStart = NowMs();
            if (OpenPipe(pipePaths_[name])) {
                waitMs = kConnectedWaitMs;
                hubStartAllowed = true;
                savedPeriodStart = periodStart;
                periodStart.reset();
            } else {
                // Moves on once failures exceed triesPerName_: with 4, the fifth failed attempt in
                // a row switches to the next name.
                if (++failures > triesPerName_) {
                    ++name;
                    failures = 0;
                }
                // At most one start per disconnected period, since hubStartAllowed comes back only
                // with a connection. With a 5,000 ms time-out and attempts every 100 ms, about 50
                // attempts fail before the hub is started.
                if (hubStartAllowed && !autoStartDisabled_ && NowMs() - *periodStart >= hubStartTimeoutMs_) {
                    StartHub();
                    hubStartAllowed = false;
                }
            }
        }

        // While disconnected, waitMs is the attempt period; after a connection it stays
        // kConnectedWaitMs until the link drops.
        const PacketWait ready = PacketWait::For(wake_, pipe_, writePending_, waitMs);
        if (ready.readable) ReadAvailable();
        if (ready.writable && writePending_) {
            writePending_ = false;
            if (!StartWrite()) ClosePipe();
        }
        if (disconnectRequest_) {
            ++name;
            failures = 0;
            ClosePipe();
            // Restores the period that led to this connection, so time spent disconnected before
            // it counts toward the hub time-out. A link closed by a failed read or write leaves
            // periodStart empty, and the next turn starts a new period.
            if (savedPeriodStart) periodStart = savedPeriodStart;
        }
        if (ready.woken) FlushOutgoing();
    }
}

bool CInterComClient::OpenPipe(const std::string& path) {
    // Connects as the player when hubUser_ is set, because the socket is in the player's runtime
    // folder.
    pipe_ = hubUser_ ? PacketSocket::ConnectAs(path, hubUser_->uid, hubUser_->gid) : PacketSocket::Connect(path);
    if (!pipe_.IsOpen()) return false;
    // Cleared so that nothing from a previous connection is joined or sent on this one; the
    // handshake is always the first packet.
    reassembler_.Clear();
    outgoingPackets_.clear();
    writePending_ = false;
    outgoingPackets_.push_back(MakeHandshakePacket(handshake_));
    if (!StartWrite()) {
        ClosePipe();
        return false;
    }
    // connected_ is set only once the handshake has been written or is waiting to be, so Send
    // refuses messages until then.
    std::lock_guard<std::mutex> guard(lock_);
    connected_ = true;
    connectedSinceLastReceive_ = true;
    return true;
}

void CInterComClient::StartHub() {
    // No hub path, or a refusal from mayStartHub_ or ForThePlayer, starts nothing; a spawned hub
    // stays in startedHubs_ until it ends.
    if (hubPath_.empty() || (mayStartHub_ && !mayStartHub_(hubPath_))) return;
    // The path is the program's argv[0] as it stands: blanks in it need no quoting.
    SpawnRequest request{hubPath_, {hubPath_}, std::string()};
    // The hub is the player's, whoever runs the launcher.
    if (!ForThePlayer(request)) return;
    ProcessHandle hub = SpawnChild(request);
    if (hub.IsValid()) startedHubs_.push_back(std::move(hub));
}

void CInterComClient::ReapEndedHubs() {
    startedHubs_.erase(std::remove_if(startedHubs_.begin(), startedHubs_.end(),
                                      [](ProcessHandle& hub) { return hub.Poll() != ProcessState::Running; }),
                       startedHubs_.end());
}

void CInterComClient::FlushOutgoing() {
    std::deque<ByteVector> messages;
    bool connected = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Reset under the same lock as the swap, so a Send that comes after it signals again and
        // no queued message waits without a wake.
        wake_.Reset();
        messages.swap(outgoingMessages_);
        connected = connected_;
    }
    // Messages queued before the link dropped are lost with it.
    if (!connected) return;
    for (const ByteVector& message : messages) AppendMessagePackets(message.Data(), message.Size(), outgoingPackets_);
    // While a write is pending, the new packets wait behind it until the socket turns writable.
    if (!writePending_ && !StartWrite()) ClosePipe();
}

bool CInterComClient::StartWrite() {
    while (!outgoingPackets_.empty()) {
        const ByteVector& packet = outgoingPackets_.front();
        switch (pipe_.Send(packet.Data(), packet.Size())) {
            case PacketIo::Done:
                outgoingPackets_.pop_front();
                break;
            case PacketIo::WouldBlock:
                writePending_ = true;
                return true;
            case PacketIo::Closed:
                return false;
        }
    }
    return true;
}

void CInterComClient::ReadAvailable() {
    // At most 64 datagrams per wake, so a busy hub cannot keep the worker from its flags; the loop
    // stops early on WouldBlock or a close.
    for (int i = 0; i < kMaxReadsPerWake && pipe_.IsOpen(); ++i) {
        std::size_t size = 0;
        const PacketIo result = pipe_.Receive(readBuffer_.data(), readBuffer_.size(), size);
        if (result == PacketIo::WouldBlock) return;
        if (result == PacketIo::Closed || !OnPacketRead(readBuffer_.data(), size)) ClosePipe();
    }
}

bool CInterComClient::OnPacketRead(const std::uint8_t* datagram, std::size_t size) {
    switch (reassembler_.Add(datagram, size)) {
        case Reassembler::Result::Overflow:
            return false;
        case Reassembler::Result::Complete: {
            ByteVector message = reassembler_.TakeMessage();
            std::lock_guard<std::mutex> guard(lock_);
            // A message that would take the queue past 64 MiB cuts the link: with 63 MiB waiting,
            // a 2 MiB message is refused.
            if (incomingBytes_ + message.Size() > kMaxQueuedIncomingBytes) return false;
            incomingBytes_ += message.Size();
            incomingMessages_.push_back(std::move(message));
            return true;
        }
        case Reassembler::Result::Ignored:
        case Reassembler::Result::Partial:
            return true;
    }
    return true;
}

void CInterComClient::ClosePipe() {
    // Cleared even when the pipe is already closed, so a request made while disconnected does not
    // close the next connection.
    disconnectRequest_ = false;
    writePending_ = false;
    if (!pipe_.IsOpen()) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        connected_ = false;
        // A connection lost before Receive saw it is not reported as a reconnection, and messages
        // still in outgoingMessages_ are dropped by the next FlushOutgoing.
        connectedSinceLastReceive_ = false;
    }
    pipe_.Close();
}

}  // namespace VTInterCom
