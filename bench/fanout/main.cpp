// Room fan-out load generator: N clients in one room, client 0 sends 2,000
// messages, every other client's deliveries are timed from the send stamp
// carried in the text. Runs the same rows against ngIRCd (the baseline) and
// kestrovan-server and prints both with the ratios ours/ngIRCd.
#include "TFanoutLoop.h"
#include "TIrcProtocol.h"
#include "TKvProtocol.h"
#include "TServerProcess.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Command-line settings with their defaults. main fills them in, and RunServer, the row runner and
// the config writer read them.
struct TOptions
{
    std::string Ngircd = "/usr/sbin/ngircd";
    std::string Server; // kestrovan-server; empty: baseline only
    int Messages = 2000;
    int Repeat = 3;     // saturated rows
    int RateRepeat = 1; // fixed-rate rows take M/rate seconds each
    int LoginWindow = 10;
    // Sets the client count of the first server group, which runs rows 2 and 3. It also sets the
    // number of accounts init creates and the open-file check in main.
    int LoginClients = 1000;
    // A row at index r runs only when the digit '1' + r appears in this string.
    std::string RowSet = "1234";
    // IrcOper makes ngIRCd client 0 log in as operator. IrcPenaltyOff adds MaxPenaltyTime = 0 to
    // the generated config.
    bool IrcOper = true;
    bool IrcPenaltyOff = true;
    bool Keep = false;
};

// A row with InFlight > 0 is saturated and runs Repeat times. Otherwise it sends at Rate messages
// per second and runs RateRepeat times.
struct TRowDef
{
    int Number;
    const char* Label;
    int Clients;
    int InFlight;
    double Rate;
};

// RunServer, PrintRow and PrintTable address these rows by index 0 to 3, in step with
// TServerSummary::Rows[4], so the order must stay as it is.
const TRowDef Rows[] = {
    {1, "N=200 saturated(128)", 200, 128, 0},
    {2, "N=1000 saturated(128)", 1000, 128, 0},
    {3, "N=1000 100 msg/s", 1000, 0, 100},
    {4, "N=200 500 msg/s", 200, 0, 500},
};

// Totals for one row across its runs. Rate, latency and CPU figures are medians of the runs, while
// loss and anomaly counts are sums.
struct TRowSummary
{
    bool Ran = false;
    int Runs = 0;
    double DeliveriesPerSecond = 0;
    double P50Ms = 0;
    double P99Ms = 0;
    double MaxMs = 0;
    double ServerCpu = 0;
    double GeneratorCpu = 0;
    long Expected = 0; // summed over runs: nothing is hidden by the median
    long Lost = 0;
    long Duplicates = 0;
    long OutOfOrder = 0;
    long Stray = 0;
    int GivenUp = 0;
    int Disconnected = 0;
    bool HitLimit = false;
};

// Login and memory figures come only from the first group. Ran is set only when RunServer reaches
// its end. Problem keeps the last problem written.
struct TServerSummary
{
    std::string Name;
    bool Ran = false;
    std::string Problem;
    double LoginSeconds = 0;
    int LoginReady = 0;
    long RssIdleKb = 0;
    long RssLoadedKb = 0;
    double MemoryPerConnectionKb = 0;
    TRowSummary Rows[4];
};

// The vector is taken by value, so sorting leaves the caller's data alone. An even count averages
// the middle two: {3,1,4,2} gives 2.5. An empty vector gives 0.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// How a server of either kind is brought up on a fresh port.
struct TServerKind
{
    std::string Name;
    std::function<std::unique_ptr<TFanoutProtocol>()> MakeProtocol;
    // Called once per group with that group's fresh port. For ngIRCd it also rewrites the config
    // file with the new port.
    std::function<std::vector<std::string>(uint16_t port)> Command;
};

TRowSummary RunRowRepeated(TFanoutLoop& loop, TServerProcess& server, const TRowDef& def,
                           const TOptions& options, const std::string& name)
{
    TRowSummary summary;
    summary.Ran = true;
    const int runs = def.InFlight > 0 ? options.Repeat : options.RateRepeat;
    std::vector<double> rate, p50, p99, maxMs, cpu, genCpu;
    for (int run = 0; run < runs; ++run) {
        TRowPlan plan;
        plan.Clients = def.Clients;
        plan.Messages = options.Messages;
        plan.InFlight = def.InFlight;
        plan.Rate = def.Rate;
        // A fixed-rate row gets its nominal length plus 30 s: 2000 messages at 100/s gives 50 + 30
        // = 80 s. A saturated row gets 60 s.
        plan.LimitSeconds = def.Rate > 0 ? options.Messages / def.Rate + 30 : 60;
        std::fprintf(stderr, "  %s row %d (%s) run %d/%d\n", name.c_str(), def.Number, def.Label, run + 1,
                     runs);
        // Server CPU is the difference of two /proc readings taken around RunRow, so it covers
        // this run only.
        const double cpuBefore = server.CpuSeconds();
        TRowResult r = loop.RunRow(plan);
        r.ServerCpu = server.CpuSeconds() - cpuBefore;
        std::fprintf(stderr,
                     "    %.0f deliveries/s, p50 %.2f ms, p99 %.2f ms, max %.1f ms, lost %ld of %ld, server "
                     "cpu %.2f s, "
                     "generator cpu %.2f s%s\n",
                     r.DeliveriesPerSecond, r.P50Ms, r.P99Ms, r.MaxMs, r.Lost, r.Expected, r.ServerCpu,
                     r.GeneratorCpu, r.HitLimit ? " (row time limit reached)" : "");
        rate.push_back(r.DeliveriesPerSecond);
        p50.push_back(r.P50Ms);
        p99.push_back(r.P99Ms);
        maxMs.push_back(r.MaxMs);
        cpu.push_back(r.ServerCpu);
        genCpu.push_back(r.GeneratorCpu);
        // Every client but the sender should receive every message. With 2000 messages and 200
        // clients that is 2000 × 199 = 398000 per run, and whatever Received falls short of it is
        // counted as lost.
        summary.Expected += long(options.Messages) * long(def.Clients - 1);
        summary.Lost += long(options.Messages) * long(def.Clients - 1) - r.Received;
        summary.Duplicates += r.Duplicates;
        summary.OutOfOrder += r.OutOfOrder;
        summary.Stray += r.Stray;
        summary.GivenUp += r.GivenUp;
        summary.Disconnected += r.Disconnected;
        summary.HitLimit = summary.HitLimit || r.HitLimit;
        ++summary.Runs;
        // Let the tail of this row drain before the next one starts.
        loop.Idle(3, 0.3);
    }
    // Each figure takes its own median, so the reported p50, p99 and rate may come from different
    // runs.
    summary.DeliveriesPerSecond = Median(rate);
    summary.P50Ms = Median(p50);
    summary.P99Ms = Median(p99);
    summary.MaxMs = Median(maxMs);
    summary.ServerCpu = Median(cpu);
    summary.GeneratorCpu = Median(genCpu);
    return summary;
}

TServerSummary RunServer(const TServerKind& kind, const TOptions& options, const std::string& dir)
{
    TServerSummary summary;
    summary.Name = kind.Name;
    const std::unique_ptr<TFanoutProtocol> protocol = kind.MakeProtocol();
    // The 1,000-client rows run first on a fresh server, which also gives the
    // memory and login figures; the 200-client rows get a fresh server of their own.
    const int groups[2][2] = {{1, 2}, {0, 3}};
    const int groupClients[2] = {options.LoginClients, 200};
    for (int g = 0; g < 2; ++g) {
        // Each group gets its own port, log file and server process. The server object's
        // destructor stops any server still running when an iteration ends or the function
        // returns.
        const uint16_t port = TServerProcess::FreePort();
        TServerProcess server;
        const std::string log = dir + "/" + kind.Name + "-" + std::to_string(g) + ".log";
        if (!server.Start(kind.Command(port), log) || !server.WaitListening(port, 15)) {
            summary.Problem = "server did not start; see " + log;
            std::fprintf(stderr, "  %s: %s\n", kind.Name.c_str(), summary.Problem.c_str());
            return summary;
        }
        // The idle RSS is read after this pause and before any client connects.
        Sleep(0.5);
        const long rssIdle = server.RssKb();
        TFanoutLoop loop(*protocol);
        std::fprintf(stderr, "  %s: logging in %d clients\n", kind.Name.c_str(), groupClients[g]);
        const TLoginResult login = loop.Login(port, groupClients[g], options.LoginWindow, 60);
        std::fprintf(stderr, "    %d in the room after %.2f s (%d refused, %d failed)%s%s\n", login.Ready,
                     login.Seconds, login.Refused, login.Failed,
                     login.FirstRefusal.empty() ? "" : "; first refusal: ", login.FirstRefusal.c_str());
        // A partial login is recorded, but the rows still run with the clients that got in. Fewer
        // than two in the room leaves the sender with no receiver, so this server is given up.
        if (login.Ready < groupClients[g]) {
            summary.Problem = std::to_string(login.Ready) + " of " + std::to_string(groupClients[g]) +
                              " clients got into the room" +
                              (login.FirstRefusal.empty() ? "" : " (" + login.FirstRefusal + ")");
            if (login.Ready < 2)
                return summary;
        }
        if (g == 0) {
            loop.Idle(1.0);
            summary.LoginSeconds = login.Seconds;
            summary.LoginReady = login.Ready;
            summary.RssIdleKb = rssIdle;
            summary.RssLoadedKb = server.RssKb();
            // Memory per connection is the RSS growth over idle divided by the clients in the
            // room. For example, (60000 − 20000) KB / 1000 gives 40 KB. The max(1, …) keeps the
            // divisor non-zero.
            summary.MemoryPerConnectionKb =
                double(summary.RssLoadedKb - rssIdle) / double(std::max(1, login.Ready));
            std::fprintf(stderr, "    RSS %ld KB idle, %ld KB with %d clients: %.1f KB per connection\n",
                         rssIdle, summary.RssLoadedKb, login.Ready, summary.MemoryPerConnectionKb);
        } else {
            loop.Idle(0.5);
        }
        for (const int r : groups[g]) {
            // Index r matches the digit '1' + r, so --rows 24 runs indices 1 and 3.
            if (options.RowSet.find(char('1' + r)) == std::string::npos)
                continue;
            // A dead server ends this group's rows only. The next group still starts a fresh
            // server, and Ran is still set at the end.
            if (!server.Alive()) {
                summary.Problem = "server exited during the rows; see " + log;
                break;
            }
            summary.Rows[r] = RunRowRepeated(loop, server, Rows[r], options, kind.Name);
        }
        // Server first: closing 1,000 clients under a live ngIRCd floods its log with write errors.
        server.Stop();
        loop.CloseAll();
    }
    summary.Ran = true;
    return summary;
}

// Rewritten on every call, so the file always holds the current group's port. Its Operator block
// carries the same credentials main passes to TIrcProtocol when IrcOper is set, which the OPER
// command in AppendJoin relies on.
std::string WriteNgircdConfig(const std::string& dir, uint16_t port, const TOptions& options)
{
    const std::string path = dir + "/ngircd.conf";
    std::ofstream conf(path);
    conf << "[Global]\n"
            "\tName = bench.fanout.local\n"
            "\tInfo = fan-out baseline\n"
            "\tListen = 127.0.0.1\n"
            "\tPorts = "
         << port
         << "\n"
            "\tPidFile = "
         << dir
         << "/run/ngircd.pid\n"
            "\tMotdPhrase = bench\n"
            "\tHelpFile = "
         << dir
         << "/none\n"
            "[Limits]\n"
            "\tMaxConnections = 0\n"
            "\tMaxConnectionsIP = 0\n"
            "\tMaxJoins = 0\n"
            "\tMaxListSize = 0\n"
            // Idle receivers send nothing during a row; no PING rounds in the middle of it.
            "\tPingTimeout = 600\n"
            "\tPongTimeout = 120\n";
    if (options.IrcPenaltyOff)
        conf << "\tMaxPenaltyTime = 0\n";
    conf << "[Options]\n"
            "\tDNS = no\n"
            "\tIdent = no\n"
            "\tPAM = no\n"
            "\tMorePrivacy = no\n"
            "\tScrubCTCP = no\n"
            "[Operator]\n"
            "\tName = bench\n"
            "\tPassword = benchpw\n";
    return path;
}

// Reads the number that follows the first "bench room:" (11 characters) in the init log. A missing
// line, or a value atoi turns into 0 or less, gives false.
bool ReadRoomId(const std::string& path, int& room)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("bench room:");
        if (at != std::string::npos) {
            room = std::atoi(line.c_str() + at + 11);
            return room > 0;
        }
    }
    return false;
}

// Gives ours / base to two decimals: 1500 over 1000 gives "1.50". A base of 0 or less, as for a
// row that did not run, or a negative ours gives "n/a".
std::string Ratio(double ours, double base)
{
    if (base <= 0 || ours < 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ours / base);
    return text;
}

void PrintRow(const TServerSummary& s, int r)
{
    const TRowSummary& row = s.Rows[r];
    if (!row.Ran) {
        std::printf("  %-24s %-10s %s\n", Rows[r].Label, s.Name.c_str(), "not run");
        return;
    }
    std::printf("  %-24s %-10s %11.0f %8.2f %8.2f %8.1f %8.2f %8.2f %9ld/%-9ld %4d", Rows[r].Label,
                s.Name.c_str(), row.DeliveriesPerSecond, row.P50Ms, row.P99Ms, row.MaxMs, row.ServerCpu,
                row.GeneratorCpu, row.Lost, row.Expected, row.Runs);
    // The anomaly tail is printed only when something besides plain loss happened, so ordinary
    // rows keep the table's width.
    if (row.Duplicates || row.OutOfOrder || row.Disconnected || row.GivenUp || row.HitLimit || row.Stray)
        std::printf("  dup %ld, out-of-order %ld, disconnected %d, given-up msgs %d, stray %ld%s",
                    row.Duplicates, row.OutOfOrder, row.Disconnected, row.GivenUp, row.Stray,
                    row.HitLimit ? ", row time limit" : "");
    std::printf("\n");
}

void PrintTable(const std::vector<TServerSummary>& servers, const TOptions& options)
{
    std::printf(
        "\nRoom fan-out: client 0 sends %d messages of 64 characters; deliveries to the other N-1 clients\n"
        "timed from the steady-clock stamp in the text. Saturated rows: median of %d runs; fixed-rate rows: "
        "%d run(s).\nLost = expected - received after the grace period, summed over all runs.\n\n",
        options.Messages, options.Repeat, options.RateRepeat);
    std::printf("  %-24s %-10s %11s %8s %8s %8s %8s %8s %19s %4s\n", "row", "server", "deliveries/s",
                "p50 ms", "p99 ms", "max ms", "srv cpu", "gen cpu", "lost/expected", "runs");
    // The loop runs row by row with one line per server, so the two servers' figures for the same
    // row sit next to each other.
    for (int r = 0; r < 4; ++r)
        for (const TServerSummary& s : servers)
            PrintRow(s, r);

    std::printf("\n  %-44s", "");
    for (const TServerSummary& s : servers)
        std::printf(" %12s", s.Name.c_str());
    std::printf("\n  %-44s", "server memory per connection (KB)");
    for (const TServerSummary& s : servers)
        std::printf(" %12.1f", s.MemoryPerConnectionKb);
    std::printf("\n  %-44s", "  RSS idle / with clients (KB)");
    for (const TServerSummary& s : servers)
        std::printf(" %5ld/%-6ld", s.RssIdleKb, s.RssLoadedKb);
    std::printf("\n  %-44s", "time to get 1000 clients into the room (s)");
    for (const TServerSummary& s : servers)
        std::printf(" %12.2f", s.LoginSeconds);
    std::printf("\n  %-44s", "  clients that got in");
    for (const TServerSummary& s : servers)
        std::printf(" %12d", s.LoginReady);
    std::printf("\n");
    for (const TServerSummary& s : servers)
        if (!s.Problem.empty())
            std::printf("  %s: %s\n", s.Name.c_str(), s.Problem.c_str());

    // The ratios take servers[0] as the baseline and servers[1] as ours. That holds because main
    // pushes ngIRCd first, and with --ngircd none only one summary exists.
    if (servers.size() < 2 || !servers[0].Ran || !servers[1].Ran) {
        std::printf("\n  ratios ours/ngIRCd: n/a (only one server measured)\n");
        return;
    }
    const TServerSummary& base = servers[0];
    const TServerSummary& ours = servers[1];
    std::printf("\n  ratios ours/ngIRCd (deliveries/s: higher is better; p99, memory, login time: lower is "
                "better)\n");
    std::printf("  %-24s %14s %10s %10s\n", "row", "deliveries/s", "p99", "srv cpu");
    for (int r = 0; r < 4; ++r)
        std::printf("  %-24s %14s %10s %10s\n", Rows[r].Label,
                    Ratio(ours.Rows[r].DeliveriesPerSecond, base.Rows[r].DeliveriesPerSecond).c_str(),
                    Ratio(ours.Rows[r].P99Ms, base.Rows[r].P99Ms).c_str(),
                    Ratio(ours.Rows[r].ServerCpu, base.Rows[r].ServerCpu).c_str());
    std::printf("  %-24s %14s\n", "memory per connection",
                Ratio(ours.MemoryPerConnectionKb, base.MemoryPerConnectionKb).c_str());
    std::printf("  %-24s %14s\n", "login time 1000 clients",
                Ratio(ours.LoginSeconds, base.LoginSeconds).c_str());
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: bench_fanout [--ngircd PATH|none] [--server PATH] [--messages M] [--repeat R]\n"
                 "                    [--rate-repeat R] [--login-window W] [--rows 1234]\n"
                 "                    [--irc-no-oper] [--irc-penalty] [--keep]\n");
}

} // namespace

int main(int argc, char** argv)
{
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value. A missing value prints usage and exits
        // with status 2.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--ngircd")
            options.Ngircd = value();
        else if (arg == "--server")
            options.Server = value();
        else if (arg == "--messages")
            options.Messages = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--repeat")
            options.Repeat = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--rate-repeat")
            options.RateRepeat = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--login-window")
            options.LoginWindow = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--rows")
            options.RowSet = value();
        else if (arg == "--irc-no-oper")
            options.IrcOper = false;
        else if (arg == "--irc-penalty")
            options.IrcPenaltyOff = false;
        else if (arg == "--keep")
            options.Keep = true;
        else {
            Usage();
            return 2;
        }
    }

    // Two servers' worth of sockets plus ours must fit under the limit.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The soft limit is raised to the hard limit. The check then wants at least 2 × LoginClients +
    // 64 descriptors, which is 2064 for 1000 clients.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < rlim_t(options.LoginClients) * 2 + 64)
        std::fprintf(stderr, "warning: open-file limit %llu is low for %d clients\n",
                     static_cast<unsigned long long>(limit.rlim_cur), options.LoginClients);

    // mkdtemp replaces XXXXXX in place and creates the directory with mode 0700, which the chmod
    // below widens.
    char dirTemplate[] = "/tmp/kv-fanout-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = dirTemplate;
    // ngIRCd started as root drops to "nobody"; it must still reach its pid file.
    chmod(dir.c_str(), 0711);
    mkdir((dir + "/run").c_str(), 0777);
    // chmod repeats 0777 because the mode given to mkdir is reduced by the umask.
    chmod((dir + "/run").c_str(), 0777);
    std::vector<TServerSummary> servers;

    if (options.Ngircd != "none") {
        std::fprintf(stderr, "ngIRCd: %s (client 0 %s, penalties %s)\n", options.Ngircd.c_str(),
                     options.IrcOper ? "OPER + user mode F" : "plain user",
                     options.IrcPenaltyOff ? "off (MaxPenaltyTime = 0)" : "default");
        TServerKind kind;
        kind.Name = "ngIRCd";
        // These lambdas capture options and dir by reference, and RunServer calls them while both
        // are still in scope.
        kind.MakeProtocol = [&] {
            return std::make_unique<TIrcProtocol>(options.IrcOper ? "bench" : "",
                                                  options.IrcOper ? "benchpw" : "");
        };
        kind.Command = [&](uint16_t port) {
            const std::string conf = WriteNgircdConfig(dir, port, options);
            // With -n, ngIRCd stays in the foreground, so the forked pid is the server itself.
            return std::vector<std::string>{options.Ngircd, "-n", "-f", conf};
        };
        servers.push_back(RunServer(kind, options, dir));
    }

    if (!options.Server.empty()) {
        const std::string password = "bench-pw";
        int room = 0;
        std::fprintf(stderr, "kestrovan-server: %s\n", options.Server.c_str());
        const std::string initLog = dir + "/kestrovan-init.log";
        // init creates the database and LoginClients accounts that share one password, and it has
        // 120 s to finish. Its log must name the room the clients will join.
        const int code = TServerProcess::Run(
            {options.Server, "init", "--database", "sqlite:" + dir + "/bench.db", "--bench-accounts",
             std::to_string(options.LoginClients), "--bench-password", password},
            initLog, 120);
        TServerSummary ours;
        ours.Name = "kestrovan";
        // A failed init still adds a summary with Problem set and Ran false. The table then shows
        // its rows as not run, and the ratios as n/a.
        if (code != 0 || !ReadRoomId(initLog, room)) {
            ours.Problem = "init failed (exit " + std::to_string(code) + "); see " + initLog;
            std::fprintf(stderr, "  %s\n", ours.Problem.c_str());
            servers.push_back(ours);
        } else {
            // Both groups' servers read this file through --config.
            std::ofstream(dir + "/server.ini") << "[Limits]\nFloodRate=0\n";
            TServerKind kind;
            kind.Name = "kestrovan";
            kind.MakeProtocol = [&] { return std::make_unique<TKvProtocol>(password, room); };
            kind.Command = [&](uint16_t port) {
                return std::vector<std::string>{options.Server, "serve",
                                                "--listen",     "127.0.0.1:" + std::to_string(port),
                                                "--database",   "sqlite:" + dir + "/bench.db",
                                                "--config",     dir + "/server.ini"};
            };
            servers.push_back(RunServer(kind, options, dir));
        }
    }

    PrintTable(servers, options);
    if (options.Keep) {
        std::fprintf(stderr, "work files kept in %s\n", dir.c_str());
    } else {
        // Without --keep, the whole work directory, logs included, is removed through the shell,
        // with the path in single quotes.
        const std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
    // The exit status is 0 even if a server failed. Problems show up only in the printed table.
    return 0;
}
