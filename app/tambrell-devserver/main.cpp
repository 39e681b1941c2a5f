// tambrell-devserver: a development game-manager and content server for the
// game, its tests and a developer watching its requests.
#include "app/tambrell-devserver/DevServer.h"
#include "app/tambrell-devserver/DevServerConfig.h"
#include "engine/core/DataPaths.h"
#include "engine/core/Log.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>

namespace {

constexpr const char* DESCRIPTION =
    "tambrell-devserver: the game-manager and content server for development and tests.\n"
    "\n"
    "Serves, over HTTPS, the two endpoints the game talks to:\n"
    "  POST /api/v2/request  game manager (Basic auth, game id, enciphered envelope):\n"
    "                        utility.get_time, auth.login, auth.refresh_token,\n"
    "                        user.get_user_profile, user.set_user_profile,\n"
    "                        user.delete_user_profile\n"
    "  POST /api/v1/request  content (Basic auth, plain JSON): get_privacy\n"
    "and, to loopback clients only, POST /admin/fault and GET /admin/health.\n"
    "\n"
    "The configuration (--config) is one JSON object: authUsername, authPassword,\n"
    "contentUsername, contentPassword, gameId, serverKey (32/48/64 hex digits),\n"
    "idTokenKey (signs the local game services' ID tokens), tokenLifetimeSeconds,\n"
    "and optionally privacyFile and appId. See config/devserver.json.\n"
    "\n"
    "The data folder keeps the SQLite database of profiles and tokens (devserver.sqlite),\n"
    "the policy text (privacy.txt, made on first start) and, unless --cert and --key are\n"
    "given, a self-signed certificate for localhost/127.0.0.1 (cert.pem, key.pem) that\n"
    "clients trust as their CA file.\n"
    "\n"
    "One client address holds at most --max-connections-per-address connections open at\n"
    "once; past that its new connections are closed at once, before their handshake, and\n"
    "the refusal is logged once per burst. Other addresses are served as usual.\n"
    "\n"
    "The first line on standard output is \"listening on https://HOST:PORT/\"; the log goes\n"
    "to standard error and never shows a token, password or key. SIGINT or SIGTERM stops it.\n"
    "\n"
    "Exit codes: 0 stopped, 1 failed to start, 2 bad command line or configuration.";

constexpr const char* FOOTER =
    "\nFaults (--fault TYPE=KIND[,times=N], repeatable; TYPE \"*\" is every other type):\n"
    "  delay=MS     answer MS milliseconds late      status=CODE  answer with that HTTP status\n"
    "  garbage      a body that is not JSON          drop         close the connection mid-reply\n"
    "  badcipher    envelope data that cannot decipher\n"
    "  error=CODE   an envelope carrying that error code\n"
    "At run time: curl --cacert DATA/cert.pem https://127.0.0.1:PORT/admin/fault \\\n"
    "               -H 'Content-Type: application/json' \\\n"
    "               -d '{\"type\":\"utility.get_time\",\"fault\":\"status=500\"}'\n"
    "(every POST body must be sent as application/json; others get 415)\n"
    "\nExample:\n"
    "  tambrell-devserver --config config/devserver.json --port 8443 --log-level debug\n";

std::filesystem::path DefaultDataDir() {
    if (auto home = engine::DataPaths::DataHome(); !home.empty()) return home / "tambrell-devserver";
    return "tambrell-devserver-data";
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{DESCRIPTION, "tambrell-devserver"};
    app.footer(FOOTER);
    app.set_version_flag("--version", "tambrell-devserver 0.1.0");

    std::string configFile = (engine::DataPaths::Config() / "devserver.json").string();
    std::string dataDir;
    std::string bind = "127.0.0.1";
    int port = 8443;
    std::string cert;
    std::string key;
    std::string logLevel = "info";
    std::vector<std::string> faults;
    std::size_t maxPerAddress = tambrell::devserver::ConnectionLimit::DEFAULT_PER_ADDRESS;
    app.add_option("--config", configFile, "the server's configuration")->capture_default_str();
    app.add_option("--data-dir", dataDir, "data folder (default $XDG_DATA_HOME/tambrell-devserver)");
    app.add_option("--bind", bind, "address to listen on")->capture_default_str();
    app.add_option("--port", port, "port to listen on; 0 picks a free one")->capture_default_str()->check(
        CLI::Range(0, 65535));
    app.add_option("--cert", cert, "certificate PEM file (with --key)")->check(CLI::ExistingFile);
    app.add_option("--key", key, "private key PEM file (with --cert)")->check(CLI::ExistingFile);
    app.add_option("--log-level", logLevel, "trace, debug, info, warning, error or off")->capture_default_str();
    app.add_option("--max-connections-per-address", maxPerAddress,
                   "connections one client address may hold open at once")
        ->capture_default_str()
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}));
    app.add_option("--fault", faults, "TYPE=KIND[,times=N]: a fault to play (repeatable)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end well; every bad command line is 2, as the help says.
        int code = app.exit(e);
        return e.get_exit_code() == 0 ? code : 2;
    }

    engine::LogLevel level{};
    if (!engine::Log::ParseLevel(logLevel, level)) {
        std::cerr << "tambrell-devserver: unknown --log-level \"" << logLevel << "\"\n";
        return 2;
    }
    engine::Log::SetLevel(level);

    tambrell::devserver::DevServer::Options options;
    try {
        options.Config = tambrell::devserver::DevServerConfig::Load(configFile);
    } catch (const tambrell::devserver::ConfigError& e) {
        std::cerr << "tambrell-devserver: " << e.what() << "\n";
        return 2;
    }
    options.DataDir = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
    options.Bind = bind;
    options.Port = port;
    options.CertFile = cert;
    options.KeyFile = key;
    options.MaxConnectionsPerAddress = maxPerAddress;

    // Signals are taken by sigwait on this thread: every thread started from
    // here on inherits the blocked mask, so none is interrupted mid-request.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that goes away mid-reply must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // Every open connection is a descriptor: take what the system allows, not
    // the shell's usual 1024.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    // Checked before anything is made in the data folder.
    for (const auto& fault : faults) {
        try {
            tambrell::devserver::FaultTable().SetFromArgument(fault);
        } catch (const tambrell::devserver::FaultError& e) {
            std::cerr << "tambrell-devserver: --fault: " << e.what() << "\n";
            return 2;
        }
    }

    try {
        tambrell::devserver::DevServer server(std::move(options));
        for (const auto& fault : faults) {
            server.Faults().SetFromArgument(fault);
        }
        int bound = server.Start();
        std::cout << "listening on https://" << (bind.find(':') != std::string::npos ? "[" + bind + "]" : bind) << ":"
                  << bound << "/" << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        engine::Log::Info("devserver: {} received, stopping", signal == SIGINT ? "SIGINT" : "SIGTERM");
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "tambrell-devserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
