/*
 * A single-threaded HTTP/1.0 GET client on Boost.Asio: nothing runs by itself, and Poll runs the
 * ready handlers on the caller's thread while counting idle and total time against the limits Get
 * was given. Each Get replaces the current exchange, and every handler first checks that its
 * exchange is still current, so callbacks of an abandoned request do nothing. An exchange goes
 * from resolving (or fixed addresses), through connecting to each endpoint in turn and writing the
 * request, to reading until HttpAnswer reports a result, and it ends in ContentReceived,
 * StatusError or Failed.
 */
#include "engine/servers/HttpClient.h"

#include <algorithm>
#include <array>
#include <boost/asio.hpp>

#include "engine/servers/HttpAnswer.h"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Any byte below 0x20, or 0x7F, refuses the host or path, so a CR or LF cannot split the request
// line into extra header lines.
bool HasControlCharacter(const String& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto unit = static_cast<unsigned char>(c);
        return unit < 0x20 || unit == 0x7F;
    });
}

}  // namespace

// The I/O service stays armed between exchanges, so a Get after an ended exchange
// needs no restart.
struct HttpClient::Io {
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> work{context.get_executor()};
};

// One GET. Its handlers hold it, so a buffer lives as long as an operation on it may run.
struct HttpClient::Exchange {
    explicit Exchange(asio::io_context& context) : resolver(context), socket(context) {}

    tcp::resolver resolver;
    tcp::socket socket;
    std::vector<tcp::endpoint> endpoints;
    std::size_t nextEndpoint = 0;
    std::string request;
    // Each read lands in this 64 KiB buffer and is fed to answer before the next read reuses it.
    std::array<char, 64 * 1024> chunk{};
    HttpAnswer answer;
};

HttpClient::HttpClient() : io_(std::make_unique<Io>()) {}

HttpClient::~HttpClient() {
    Abandon();
    // The service drops the handlers that did not run, and with them their exchanges.
    io_.reset();
}

// Connection: close has the server end the answer by closing, and ReadMore passes that end of
// stream on as ended.
std::string HttpClient::RequestText(const String& host, const String& path) {
    return "GET " + path.Std() + " HTTP/1.0\r\nHost: " + host.Std() + "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

void HttpClient::UseAddresses(const std::vector<std::string>& addresses) { fixedAddresses_ = addresses; }

std::int64_t HttpClient::WholeLimitMs(std::int64_t idleLimitMs) {
    return std::max(kMinDocumentMs, kDocumentIdleLimits * std::max<std::int64_t>(idleLimitMs, 0));
}

bool HttpClient::Get(const String& host, std::uint16_t port, const String& path, std::int64_t idleLimitMs) {
    return Get(host, port, path, idleLimitMs, WholeLimitMs(idleLimitMs));
}

bool HttpClient::Get(const String& host, std::uint16_t port, const String& path, std::int64_t idleLimitMs,
                     std::int64_t totalLimitMs) {
    // An earlier exchange is abandoned even when this one is then refused for a control character;
    // in that case false is returned and nothing is posted.
    Abandon();
    if (HasControlCharacter(host) || HasControlCharacter(path)) return false;
    idleLimitMs_ = idleLimitMs;
    idleMs_ = 0;
    // A negative total limit becomes 0, so the first Poll with elapsed time fails the exchange.
    totalLimitMs_ = std::max<std::int64_t>(totalLimitMs, 0);
    totalMs_ = 0;
    failedInPoll_ = false;
    auto exchange = std::make_shared<Exchange>(io_->context);
    exchange->request = RequestText(host, path);
    current_ = exchange;

    // Fixed addresses skip the resolver, and those that do not parse are dropped; when none
    // parses, Resolved fails with kResolve. The step is posted rather than run here, so its
    // outcome arrives from Poll, after Get has returned.
    if (!fixedAddresses_.empty()) {
        for (const std::string& address : fixedAddresses_) {
            boost::system::error_code error;
            const asio::ip::address parsed = asio::ip::make_address(address, error);
            if (!error) exchange->endpoints.emplace_back(parsed, port);
        }
        asio::post(io_->context, [this, exchange] {
            if (IsCurrent(exchange)) Resolved(exchange);
        });
    } else if (host.IsEmpty()) {
        // The resolver would take an empty name for this machine.
        asio::post(io_->context, [this, exchange] {
            if (IsCurrent(exchange)) Fail(kResolve);
        });
    } else {
        exchange->resolver.async_resolve(host.Std(), std::to_string(port),
                                         [this, exchange](const boost::system::error_code& error,
                                                          const tcp::resolver::results_type& results) {
                                             if (!IsCurrent(exchange)) return;
                                             if (error) return Fail(kResolve);
                                             for (const auto& entry : results) exchange->endpoints.push_back(entry.endpoint());
                                             Resolved(exchange);
                                         });
    }
    return true;
}

void HttpClient::Resolved(const std::shared_ptr<Exchange>& exchange) {
    if (exchange->endpoints.empty()) return Fail(kResolve);
    ConnectNext(exchange);
}

// Each endpoint once, in resolver order.
void HttpClient::ConnectNext(const std::shared_ptr<Exchange>& exchange) {
    // Running past the last endpoint fails with kConnect; the previous attempt's socket is closed
    // before the next connect reuses it.
    if (exchange->nextEndpoint == exchange->endpoints.size()) return Fail(kConnect);
    boost::system::error_code ignored;
    if (exchange->socket.is_open()) exchange->socket.close(ignored);
    const tcp::endpoint endpoint = exchange->endpoints[exchange->nextEndpoint++];
    exchange->socket.async_connect(endpoint, [this, exchange](const boost::system::error_code& error) {
        if (!IsCurrent(exchange)) return;
        if (error) return ConnectNext(exchange);
        Sent(exchange);
    });
}

void HttpClient::Sent(const std::shared_ptr<Exchange>& exchange) {
    asio::async_write(exchange->socket, asio::buffer(exchange->request),
                      [this, exchange](const boost::system::error_code& error, std::size_t) {
                          if (!IsCurrent(exchange)) return;
                          if (error) return Fail(kReadWrite);
                          ReadMore(exchange);
                      });
}

void HttpClient::ReadMore(const std::shared_ptr<Exchange>& exchange) {
    exchange->socket.async_read_some(asio::buffer(exchange->chunk),
                                     [this, exchange](const boost::system::error_code& error, std::size_t length) {
                                         if (!IsCurrent(exchange)) return;
                                         // End of stream is not an error here: it reaches Received
                                         // as ended, along with whatever bytes came in the same
                                         // read.
                                         if (error && error != asio::error::eof) return Fail(kReadWrite);
                                         Received(exchange, length, error == asio::error::eof);
                                     });
}

void HttpClient::Received(const std::shared_ptr<Exchange>& exchange, std::size_t length, bool ended) {
    HttpAnswer::Result result = exchange->answer.Feed(exchange->chunk.data(), length);
    // End is asked only when the stream closed while the answer still expected more, and its
    // result is handled like any other.
    if (ended && result == HttpAnswer::Result::Reading) result = exchange->answer.End();
    switch (result) {
    case HttpAnswer::Result::Reading:
        return ReadMore(exchange);
    case HttpAnswer::Result::BadStatus:
        // Abandon runs before each event, so a listener that calls Get from inside it starts on a
        // clean slate.
        Abandon();
        StatusError.Fire(kBadStatus);
        return;
    case HttpAnswer::Result::Broken:
        return Fail(kReadWrite);
    case HttpAnswer::Result::Complete: {
        Abandon();
        // The body belongs to the exchange this handler holds, whatever the listener
        // starts meanwhile; nothing here is touched after the event.
        const std::string& body = exchange->answer.Body();
        ContentReceived.Fire(body.data(), body.size());
        return;
    }
    }
}

// A refusal arrives like any other failure: an empty exchange becomes current, and Fail(code)
// comes from the next Poll unless a newer Get replaces it first.
void HttpClient::Refuse(int code) {
    Abandon();
    auto exchange = std::make_shared<Exchange>(io_->context);
    current_ = exchange;
    idleMs_ = 0;
    totalMs_ = 0;
    asio::post(io_->context, [this, exchange, code] {
        if (IsCurrent(exchange)) Fail(code);
    });
}

// Cancelling and closing makes pending handlers complete with errors, but once current_ is reset
// they find their exchange no longer current and return.
void HttpClient::Abandon() {
    if (!current_) return;
    boost::system::error_code ignored;
    current_->resolver.cancel();
    current_->socket.close(ignored);
    current_.reset();
}

// failedInPoll_ lets Poll return false when a handler it ran has failed the exchange.
void HttpClient::Fail(int code) {
    Abandon();
    failedInPoll_ = true;
    Failed.Fire(code);
}

bool HttpClient::Poll(std::int64_t elapsedMs) {
    RefPtr<HttpClient> self(this);  // a listener may let go of our owner
    failedInPoll_ = false;
    std::size_t ran = 0;
    try {
        // An exception thrown out of a handler fails the current exchange with kIoService.
        ran = io_->context.poll();
    } catch (...) {
        Fail(kIoService);
        return false;
    }
    // The timers run only while an exchange is live. Any handler run resets the idle count, and
    // elapsed time always adds to the total, e.g. with an idle limit of 5000 and polls of 1000 ms
    // with no progress, the sixth poll makes idleMs_ 6000 and fails with kIdleTimeout.
    if (!current_) return !failedInPoll_;
    if (ran > 0) {
        idleMs_ = 0;
    } else if (elapsedMs > 0) {
        idleMs_ += elapsedMs;
    }
    if (elapsedMs > 0) totalMs_ += elapsedMs;
    if (idleMs_ > idleLimitMs_ || totalMs_ > totalLimitMs_) {
        Fail(kIdleTimeout);
        return false;
    }
    return !failedInPoll_;
}
