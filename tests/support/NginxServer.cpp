/*
 * Starts a real nginx that serves one folder on a loopback port. StartOnPort writes a
 * configuration, an empty error log and a temp folder into the object's own temporary prefix, then
 * runs nginx in the foreground through a ListeningProgram. Start tries up to five times, each time
 * with a port freshly reported free. Stop ends the process and clears the port, and the destructor
 * calls Stop. AccessLogWith polls the log, because nginx writes a line only after it has answered.
 */
#include "support/NginxServer.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process/ProcessSpawn.h"
#include "support/LoopbackPorts.h"

std::string NginxServer::Executable() {
    const std::string found = FindExecutableInPath("nginx");
    if (!found.empty()) return found;
    // When the PATH lookup finds nothing, the fixed sbin path is used, but only if this process
    // may run it; otherwise the answer is "".
    return ::access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "";
}

NginxServer::NginxServer(const std::string& folder, const std::string& address) : folder_(folder), address_(address) {}

NginxServer::~NginxServer() { Stop(); }

std::string NginxServer::BaseUrl() const { return "http://" + address_ + ":" + std::to_string(port_) + "/"; }

bool NginxServer::Start() {
    // An already running server keeps its port; no new attempt is made.
    if (process_.IsRunning()) return true;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint16_t port = FreeTcpPort(address_);
        // A port of 0 means no free port was found, and that attempt is skipped.
        if (port != 0 && StartOnPort(port)) return true;
    }
    return false;
}

bool NginxServer::StartOnPort(std::uint16_t port) {
    // The prefix is joined directly to file names such as "nginx.pid", so the path must end in a
    // separator.
    const std::string prefix = prefix_.Path();
    // One process and no user switch: as root, workers would run as "nobody" and could
    // not read the test's private folders.
    const std::string config =
        "worker_processes 1;\n"
        "master_process off;\n"
        "pid " + prefix + "nginx.pid;\n"
        "error_log " + prefix + "logs/error.log;\n"
        "events { worker_connections 64; }\n"
        "http {\n"
        "  access_log " + prefix + "logs/access.log;\n"
        "  client_body_temp_path " + prefix + "temp/body;\n"
        "  proxy_temp_path " + prefix + "temp/proxy;\n"
        "  fastcgi_temp_path " + prefix + "temp/fastcgi;\n"
        "  uwsgi_temp_path " + prefix + "temp/uwsgi;\n"
        "  scgi_temp_path " + prefix + "temp/scgi;\n"
        "  default_type application/octet-stream;\n"
        "  sendfile on;\n"
        "  keepalive_timeout 60;\n"
        // A web seed asks one request per file. After nginx's default of 1000 requests
        // a connection closes, and libtorrent 2.0 connects a web seed again only on its
        // once-a-second tick: at loopback speed a second lost every thousand files.
        "  keepalive_requests 100000;\n"
        "  server {\n"
        "    listen " + address_ + ":" + std::to_string(port) + ";\n"
        "    root \"" + folder_ + "\";\n"
        "    location / { }\n"
        "  }\n"
        "}\n";
    // The configuration is written again on every attempt, because the listen line carries that
    // attempt's port.
    prefix_.WriteFile("nginx.conf", config);
    prefix_.WriteFile("logs/error.log", "");
    // This file makes the temp folder exist, so the temp paths named in the configuration have a
    // parent.
    prefix_.WriteFile("temp/.keep", "");

    const std::string program = Executable();
    if (program.empty()) return false;
    // "-e" sets the error log before the configuration is read. "daemon off;" keeps nginx in the
    // foreground, so the process that was started is nginx itself and Stop ends it.
    if (!process_.Start({program, "-p", prefix, "-c", prefix + "nginx.conf", "-e", prefix + "logs/error.log", "-g",
                         "daemon off;"},
                        address_, port))
        return false;
    // port_ is set only after a successful start, so Port() and BaseUrl() show 0 until then.
    port_ = port;
    return true;
}

void NginxServer::Stop() {
    process_.Stop();
    port_ = 0;
}

std::string NginxServer::AccessLogWith(const std::vector<std::string>& lines) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const std::string log = AccessLog();
        bool all = true;
        // Each wanted line may appear anywhere in the log as a substring. With an empty list the
        // check passes at once.
        for (const std::string& line : lines) all = all && log.find(line) != std::string::npos;
        // After the 5 s deadline the log is returned anyway; the caller decides what a missing
        // line means. The log is read again every 10 ms.
        if (all || std::chrono::steady_clock::now() > deadline) return log;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
