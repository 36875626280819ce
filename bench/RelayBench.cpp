// The relay service under a crowd: 100,000 operations uploaded by 50 or 500 devices in groups of
// five, then downloaded (and acknowledged) by every device, over HTTP on loopback. Printed beside
// it: the same 100,000 rows inserted into the same table through plain SQLite, one commit a row
// and all in one transaction.
//
// The devices share the processors with the relay unless BRIVANE_BENCH_DEVICE_CPUS names others for
// them (e.g. "6,7", with the process itself started on two others by taskset): real devices are other
// machines, and 500 client threads otherwise take about 40 % of the relay's processors.
//
// And a family's requests while 200 senders, each from an address of its own, guess the
// passwords of other groups, beside the same requests with nobody guessing.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <pthread.h>
#include <sched.h>
#include <sqlcipher/sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Platform/foundation/Value.h"
#include "server/RelayServer.h"
#include "wire/GroupDigest.h"

namespace {

// The device counts used below must be multiples of this, or the last group would have fewer
// members and the delivery check would fail.
constexpr int kDevicesPerGroup = 5;
// Has to divide evenly by the number of devices: 50 devices send 2,000 each and 500 send 200. A
// remainder would be dropped, and the delivery check would no longer add up.
constexpr int kOperations = 100000;
constexpr std::size_t kPayloadBytes = 240;  // a compressed, Base64-written operation
constexpr int kGuessers = 200;
// The 200 senders are spread evenly, ten to a group.
constexpr int kGuessedGroups = 20;

using Clock = std::chrono::steady_clock;

// A temporary folder that lives as long as the object and is deleted with its contents.
struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brivane-relay-bench-XXXXXX").string();
        // mkdtemp writes the name it chose over the X characters, so pattern holds the real path
        // afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

std::string payloadFor(int device, int n) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // The seed makes a payload repeatable and different for each operation: device 1 with n = 5
    // gives 100008. Seeds of two devices can't meet while n stays below 100003. The bare SQLite
    // run with its 50 devices stores the very same texts.
    std::mt19937 random(static_cast<unsigned>(device * 100003 + n));
    std::string text(kPayloadBytes, 'A');
    for (char& c : text) c = alphabet[random() % 64];
    return text;
}

std::string groupName(int g) { return "Family " + std::to_string(g); }
std::string deviceId(int d) { return "device-" + std::to_string(d); }
std::string escaped(const std::string& s) {
    std::string out;
    // Handles spaces alone, which is enough for names from groupName: "Family 3" becomes
    // "Family%203".
    for (char c : s) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

// One device's connection: a kept-alive libcurl handle timing each request.
class Device {
public:
    Device(std::string base, int index) : base_(std::move(base)), index_(index), curl_(curl_easy_init()) {
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 30000L);
        // Keeps libcurl from using signals for its time-outs, which is not sound with many threads
        // making requests at once.
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    }
    ~Device() { curl_easy_cleanup(curl_); }
    // A copy would share the handle, and both objects would clean it up.
    Device(const Device&) = delete;

    std::string group() const { return groupName(index_ / kDevicesPerGroup); }
    std::string id() const { return deviceId(index_); }

    // Requests leave from this loopback address.
    void from(const std::string& address) {
        // The prefix tells libcurl that an address follows and not the name of a network
        // interface.
        interface_ = "host!" + address;
        curl_easy_setopt(curl_, CURLOPT_INTERFACE, interface_.c_str());
    }
    void timeoutMs(long ms) { curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, ms); }

    // The reply's status; 0 when none came.
    long sendForStatus(const char* method, const std::string& path) {
        std::string reply;
        curl_easy_setopt(curl_, CURLOPT_URL, (base_ + path).c_str());
        curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
        // The plus sign turns the lambda into a plain function pointer, which the variadic
        // curl_easy_setopt needs. An answer other than the full size would make libcurl end the
        // transfer with an error.
        curl_easy_setopt(
            curl_, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
                static_cast<std::string*>(out)->append(d, s * n);
                return s * n;
            });
        long status = 0;
        // A time-out or a refused connection leaves the status at 0 instead of ending the process
        // as send does, because the guessing senders must carry on when the relay is slow.
        if (curl_easy_perform(curl_) == CURLE_OK) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    fnd::Value send(const char* method, const std::string& path, const std::string& body) {
        std::string reply;
        curl_easy_setopt(curl_, CURLOPT_URL, (base_ + path).c_str());
        curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method);
        // Options stay on the handle between requests. This drops the body mode that an earlier
        // POST or PUT left, so that a GET goes out without a body; CURLOPT_CUSTOMREQUEST still
        // gives the method's name.
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        if (std::string(method) != "GET") {
            // Switches to sending a body, for PUT as well as POST. libcurl keeps just the pointer,
            // so body must live until the request is done, which it does as the caller's argument.
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        }
        // reply is a new local on each call, so its address has to be set again each time.
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(
            curl_, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
                static_cast<std::string*>(out)->append(d, s * n);
                return s * n;
            });
        // Times the transfer alone, without building the request or parsing the reply.
        const auto start = Clock::now();
        if (curl_easy_perform(curl_) != CURLE_OK) std::abort();
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // The HTTP status is not looked at, and a reply that isn't JSON becomes a default Value;
        // callers judge success from the content.
        return fnd::Value::fromJson(reply).value_or(fnd::Value());
    }

    void joinOrCreate(bool create) {
        const std::string digest = wire::GroupDigest::compute(group(), "secret", id(), wire::GroupDigest::key());
        fnd::Value body = fnd::ValueDict{{"groupName", group()},
                                         {"pwd", "secret"},
                                         {"deviceId", id()},
                                         {"deviceName", id()},
                                         {"digest", digest},
                                         {"myVersion", "4.2"},
                                         {"passwordEmail", "family@example.org"}};
        // The same body either makes the group or adds a device to it, so the group's first device
        // has to create it before the others join.
        const std::string path = create ? "/sync/v1/group/" : "/sync/v1/group/" + escaped(group()) + "/device/";
        if (send("POST", path, body.toJson())["result"].asString() != "success") std::abort();
    }

    void uploadAll(int count) {
        const std::string path = "/sync/v1/group/" + escaped(group()) + "/update";
        // The uuid comes from the device and n, such as "device-7-12", so a second call on the
        // same device would send the same ones again.
        for (int n = 0; n < count; ++n) {
            fnd::Value body = fnd::ValueDict{{"groupName", group()},
                                             {"pwd", "secret"},
                                             {"deviceId", id()},
                                             {"payloadData", payloadFor(index_, n)},
                                             {"uuid", id() + "-" + std::to_string(n)},
                                             {"updateType", "Any"}};
            if (send("POST", path, body.toJson())["result"].asString() != "success") std::abort();
        }
    }

    // Downloads batch after batch, acknowledging each, until nothing is left; answers the count.
    long downloadAll() {
        const std::string base = "/sync/v1/group/" + escaped(group());
        long last = 0;
        long received = 0;
        while (true) {
            // Asks for what follows the last sequence number seen, starting at 0; an empty batch
            // ends the loop.
            const fnd::Value batch = send(
                "GET", base + "/update?pwd=secret&deviceId=" + id() + "&lastUpdateSeq=" + std::to_string(last), "");
            if (!batch.list()) std::abort();
            if (batch.list()->empty()) return received;
            received += static_cast<long>(batch.list()->size());
            // An entry is itself a list with its sequence number first. The last entry's number
            // becomes the next starting point, which relies on batches being in ascending order.
            last = (*batch.list()->back().list())[0].asInt();
            // The acknowledgement goes through send, so its time counts among the download
            // latencies too.
            send("PUT", base + "/device/" + id(),
                 "{\"pwd\":\"secret\",\"lastUpdateSeq\":" + std::to_string(last) + "}");
        }
    }

    // What a member asks on each poll when there is nothing new: the version check, the download.
    void poll() {
        const std::string base = "/sync/v1/group/" + escaped(group());
        const fnd::Value version =
            fnd::ValueDict{{"groupName", group()}, {"pwd", "secret"}, {"deviceId", id()}, {"myVersion", "4.2"}};
        if (send("PUT", base + "/version", version.toJson())["result"].asString() != "success") std::abort();
        // Asks from sequence 0 each time and acknowledges nothing, so that every poll repeats the
        // same two requests.
        if (!send("GET", base + "/update?pwd=secret&deviceId=" + id() + "&lastUpdateSeq=0", "").list()) std::abort();
    }

    // Milliseconds, one figure for each completed send; sendForStatus adds none. There is no lock,
    // so a device belongs to one thread at a time.
    std::vector<double> latencies;

private:
    std::string base_;
    int index_;
    CURL* curl_;
    std::string interface_;
};

double percentile(std::vector<double> all, double fraction) {
    if (all.empty()) return 0;
    std::sort(all.begin(), all.end());
    // Takes an existing figure without interpolating and rounds the position down: for 3,000
    // figures and 0.99 it is 2969, and for four figures and 0.5 it is position 1, the lower of the
    // middle two.
    return all[static_cast<std::size_t>(fraction * static_cast<double>(all.size() - 1))];
}

double percentile99(std::vector<double> all) { return percentile(std::move(all), 0.99); }

// The processors BRIVANE_BENCH_DEVICE_CPUS lists ("6,7"), or none when it is not set.
std::vector<int> deviceProcessors() {
    std::vector<int> cpus;
    const char* text = std::getenv("BRIVANE_BENCH_DEVICE_CPUS");
    // With "6,7", strtol reads 6 and stops at the comma, which is skipped, then reads 7 and stops
    // at the end. An unset variable counts as an empty text and gives no processors.
    for (const char* p = text ? text : ""; *p;) {
        char* end = nullptr;
        const long cpu = std::strtol(p, &end, 10);
        // Text without digits leaves end at p, and without this check the loop would never move
        // on. The range check keeps the number within what CPU_SET can hold.
        if (end == p || cpu < 0 || cpu >= CPU_SETSIZE) std::abort();
        cpus.push_back(static_cast<int>(cpu));
        p = *end == ',' ? end + 1 : end;
    }
    return cpus;
}

void keepCallerOnDeviceProcessors() {
    // Read once for the process; C++ makes the first call safe when many device threads arrive
    // together.
    static const std::vector<int> cpus = deviceProcessors();
    if (cpus.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    // Moves the calling thread alone, so the relay's own threads keep the processors the process
    // was started on.
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) std::abort();
}

// Runs `work` for every device on a thread of its own; answers the seconds it took.
template <class Work>
double onEveryDevice(std::vector<std::unique_ptr<Device>>& devices, Work work) {
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    // The pointer is captured by value because d changes with the loop. The threads share one work
    // object by reference, so whatever it changes must be atomic, like the delivered count.
    for (auto& d : devices)
        threads.emplace_back([&, device = d.get()] {
            keepCallerOnDeviceProcessors();
            work(*device);
        });
    // The time runs until the slowest device has finished and includes starting the threads.
    for (auto& t : threads) t.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Empties each device's figures, so that the next phase starts from none. Call it when no device
// thread is running.
std::vector<double> takeLatencies(std::vector<std::unique_ptr<Device>>& devices) {
    std::vector<double> all;
    for (auto& d : devices) {
        all.insert(all.end(), d->latencies.begin(), d->latencies.end());
        d->latencies.clear();
    }
    return all;
}

// The service on a fresh data folder and a free port.
struct Service {
    Service() {
        relay::RelayOptions options;
        // Port 0 lets the system choose a free one, so the address is known after start and is
        // read through url.
        options.port = 0;
        options.dataDir = data.path;
        server = std::make_unique<relay::RelayServer>(options);
        server->start();
    }
    std::string url() const { return server->baseUrl(); }

    // Declared before the server and so destroyed after it: the folder is not removed while the
    // server object still exists.
    Folder data;
    std::unique_ptr<relay::RelayServer> server;
};

// The devices 0 to count - 1, in groups of five that the first of each made.
std::vector<std::unique_ptr<Device>> groupsOfDevices(const Service& service, int count) {
    std::vector<std::unique_ptr<Device>> devices;
    for (int d = 0; d < count; ++d) devices.push_back(std::make_unique<Device>(service.url(), d));
    // One after another, so that devices 0, 5, 10 and so on have made their groups before the
    // members that follow them join.
    for (int d = 0; d < count; ++d) devices[d]->joinOrCreate(d % kDevicesPerGroup == 0);
    // Throws away the times of joining, which belong to no measured phase.
    takeLatencies(devices);
    return devices;
}

// Each iteration starts a new service, and the uploads are all finished before the first download
// begins, so the two phases don't disturb each other's figures.
void RelayUploadThenDownload(benchmark::State& state) {
    const int deviceCount = static_cast<int>(state.range(0));
    const int perDevice = kOperations / deviceCount;
    for (auto _ : state) {
        Service service;
        auto devices = groupsOfDevices(service, deviceCount);

        const double uploadSeconds = onEveryDevice(devices, [&](Device& d) { d.uploadAll(perDevice); });
        const double uploadP99 = percentile99(takeLatencies(devices));
        std::atomic<long> delivered{0};
        const double downloadSeconds = onEveryDevice(devices, [&](Device& d) { delivered += d.downloadAll(); });
        const double downloadP99 = percentile99(takeLatencies(devices));
        // Each operation must reach the four other members of its group and not come back to its
        // sender: 100,000 operations make 400,000 deliveries. A lost or repeated one ends the run
        // instead of giving a false speed.
        if (delivered != static_cast<long>(kOperations) * (kDevicesPerGroup - 1)) std::abort();

        state.SetIterationTime(uploadSeconds + downloadSeconds);
        state.counters["upload_ops_per_s"] = kOperations / uploadSeconds;
        state.counters["upload_p99_ms"] = uploadP99;
        // Counts deliveries, four for each operation uploaded, so it is not directly comparable
        // with the upload figure.
        state.counters["download_ops_per_s"] = static_cast<double>(delivered) / downloadSeconds;
        state.counters["download_p99_ms"] = downloadP99;
        service.server->stop();
    }
}
// With manual time the reported figure is the sum of the two phases; starting the service and
// joining the groups stay out of it.
BENCHMARK(RelayUploadThenDownload)
    ->ArgName("devices")
    ->Arg(50)
    ->Arg(500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same rows through plain SQLite, with the service's table and settings.
void BareSqliteInsert(benchmark::State& state) {
    const bool commitEachRow = state.range(0) == 1;
    constexpr int kDevices = 50;
    constexpr int kGroups = kDevices / kDevicesPerGroup;
    constexpr int kPerDevice = kOperations / kDevices;
    for (auto _ : state) {
        Folder data;
        sqlite3* db = nullptr;
        sqlite3_open((data.path + "/bare.db").c_str(), &db);
        // In WAL mode with synchronous at NORMAL, SQLite syncs to disk at checkpoints and not at
        // each commit, so the run with one commit a row does not measure a disk sync for each row.
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE Operation (groupId INTEGER NOT NULL, seq INTEGER NOT NULL, deviceId TEXT NOT NULL,"
                     " uuid TEXT NOT NULL, updateType TEXT NOT NULL, payload TEXT NOT NULL, receivedAt REAL NOT NULL,"
                     " PRIMARY KEY (groupId, seq), UNIQUE (groupId, uuid));",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Operation VALUES (?1, ?2, ?3, ?4, 'Any', ?5, 0);", -1, &insert, nullptr);
        std::vector<double> latencies;
        const auto start = Clock::now();
        if (!commitEachRow) sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        // The last sequence number given in each of the ten groups; with the group it forms the
        // primary key, so it must go up for each row.
        std::vector<long> seq(kGroups, 0);
        for (int n = 0; n < kPerDevice; ++n) {
            // Devices take turns within each round, so the rows of a group come from its five
            // members in mixed order: the first round gives group 0 the numbers 1 to 5, the second
            // 6 to 10.
            for (int d = 0; d < kDevices; ++d) {
                // The row's time includes making its payload and, when each row is committed, its
                // BEGIN and COMMIT.
                const auto rowStart = Clock::now();
                const int g = d / kDevicesPerGroup;
                const std::string id = deviceId(d), uuid = id + "-" + std::to_string(n), payload = payloadFor(d, n);
                if (commitEachRow) sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
                sqlite3_bind_int(insert, 1, g);
                sqlite3_bind_int64(insert, 2, ++seq[g]);
                sqlite3_bind_text(insert, 3, id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 4, uuid.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 5, payload.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
                sqlite3_reset(insert);
                if (commitEachRow) sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
                latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - rowStart).count());
            }
        }
        // Falls inside the total time but in no row's latency, so the 99th percentile of this mode
        // shows inserts without their commit.
        if (!commitEachRow) sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.SetIterationTime(seconds);
        state.counters["insert_rows_per_s"] = kOperations / seconds;
        state.counters["insert_p99_ms"] = percentile99(latencies);
    }
}
BENCHMARK(BareSqliteInsert)
    ->ArgName("commit_each_row")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A family of five polls while 200 senders guess the passwords of 20 other groups, each sender from
// a loopback address of its own and on a kept-alive connection, sending again as soon as a reply
// comes (or after the app's 2 s time-out). Its figure beside the same polls with nobody guessing.
void RelayMembersWhilePasswordsAreGuessed(benchmark::State& state) {
    constexpr int kPolls = 300;
    for (auto _ : state) {
        Service service;
        auto family = groupsOfDevices(service, kDevicesPerGroup);
        // Index g * 5 is the first device of group g, so each of these groups has a creator and
        // nobody else. Group 0 is the family's and is never guessed at.
        for (int g = 1; g <= kGuessedGroups; ++g) Device(service.url(), g * kDevicesPerGroup).joinOrCreate(true);
        family[0]->uploadAll(20);
        onEveryDevice(family, [](Device& d) { d.poll(); });  // warm: connections and the known password
        takeLatencies(family);

        // The quiet figures come from the same service, connections and data as the later ones, so
        // that the guessing is the intended difference between them. They hold 3,000 latencies: 5
        // devices, 300 polls, 2 requests each.
        const double quietSeconds = onEveryDevice(family, [](Device& d) {
            for (int i = 0; i < kPolls; ++i) d.poll();
        });
        const std::vector<double> quiet = takeLatencies(family);

        std::atomic<bool> guessing{true};
        std::atomic<long> answered{0}, heldBack{0}, wrong{0};
        std::vector<std::thread> guessers;
        for (int i = 0; i < kGuessers; ++i) {
            guessers.emplace_back([&, i] {
                // Senders 0, 20, 40 and so on share group 1, senders 1, 21, 41 group 2, up to
                // group 20.
                Device guesser(service.url(), (1 + i % kGuessedGroups) * kDevicesPerGroup);
                // The last part runs from 1 to 250, so it is never 0 or 255; the part before it
                // would go up from the 251st sender on.
                guesser.from("127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250));
                guesser.timeoutMs(2000);
                const std::string path = "/sync/v1/group/" + escaped(guesser.group()) + "/device?pwd=guess";
                // The sender and n go into each password, so no guess is sent twice. The flag is
                // read between requests, so a sender stops after the one it has under way.
                for (long n = 0; guessing; ++n) {
                    const long status =
                        guesser.sendForStatus("GET", path + std::to_string(i) + "-" + std::to_string(n));
                    if (status != 0) ++answered;
                    // 429 and 503 count as held back and 403 as a password checked and found
                    // wrong. Other statuses count just as answered, and a time-out counts nowhere.
                    if (status == 429 || status == 503) ++heldBack;
                    if (status == 403) ++wrong;
                }
            });
        }
        while (answered < kGuessers) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The wait before this ends after 200 answers in total, so the guessing is well under way
        // when the family's time starts, though some sender may not have had a reply yet.
        const double guessedSeconds = onEveryDevice(family, [](Device& d) {
            for (int i = 0; i < kPolls; ++i) d.poll();
        });
        const std::vector<double> guessed = takeLatencies(family);
        // Cleared after the family's last poll, so the load lasts for the whole measured phase.
        guessing = false;
        // The senders use locals of this iteration by reference, so they must end before it does.
        // A request under way can hold this up for as long as its 2-second time-out.
        for (auto& t : guessers) t.join();
        service.server->stop();

        state.SetIterationTime(guessedSeconds);
        state.counters["quiet_median_ms"] = percentile(quiet, 0.5);
        state.counters["guessed_median_ms"] = percentile(guessed, 0.5);
        state.counters["quiet_p99_ms"] = percentile99(quiet);
        state.counters["guessed_p99_ms"] = percentile99(guessed);
        state.counters["median_ratio"] = percentile(guessed, 0.5) / percentile(quiet, 0.5);
        state.counters["p99_ratio"] = percentile99(guessed) / percentile99(quiet);
        // Compares the time for the whole set of polls: 1 means the guessing cost the family
        // nothing, 2 that the polls took twice as long.
        state.counters["polls_ratio"] = guessedSeconds / quietSeconds;
        state.counters["guesses_answered"] = static_cast<double>(answered);
        state.counters["guesses_checked_wrong"] = static_cast<double>(wrong);
        state.counters["guesses_held_back"] = static_cast<double>(heldBack);
    }
}
BENCHMARK(RelayMembersWhilePasswordsAreGuessed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
