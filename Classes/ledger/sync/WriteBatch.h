#pragma once
// Many writes in one transaction: the writes made while a batch is open (a received batch, the
// daily generation, the data steps, an import) each run in a savepoint of the batch's transaction,
// so one commit - one disk sync - covers them all and a failing write still undoes only itself.
// What the writes made stale in the calculation caches is cleared once, when the batch ends
// (committed or rolled back), rather than after each write: figures cached before the batch stay
// until then. A write that changes bills still rebuilds the reminders (and clears) at once.
//
//   WriteBatch batch;
//   for (...) PayeeSync::processAddPayee(op, seq);   // each in its own savepoint
//   batch.commit();                                  // rolled back when it goes out of scope
#include <optional>
#include <string>

struct StaleData;

class WriteBatch {
public:
    // When its commit reaches the disk: at once, or with the next commit that reaches it (the
    // write-ahead log keeps the order of commits), for writes that a power cut may take away as long
    // as what came before them stays, because they would be made again.
    enum class Durability { AtOnce, WithTheNextSync };
    explicit WriteBatch(Durability durability = Durability::AtOnce);
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // False when the batch could not begin (another transaction is open): its writes then run as
    // they would without it.
    bool ok() const { return open_; }
    bool commit();
    // Rolls back what the batch wrote and begins it again, as a new batch; false when it could not
    // (a batch that could not be rolled back is still open).
    bool restart();

    // Whether a batch is open on the connection.
    static bool isOpen();
    // Keeps what a write of the open batch made stale, to be cleared when the batch ends.
    static void clearWhenDone(const StaleData& stale);

    // What every write asks and no write changes: whether the device is in a group, and its own
    // DeviceInfo key. While a batch is open each is read once and kept until the batch ends;
    // outside a batch `read` is asked every time.
    enum class Fact { InAGroup, OwnDeviceKey };
    template <class Read>
    static int fact(Fact fact, Read read) {
        if (!isOpen()) return read();
        std::optional<int>& kept = keptFact(fact);
        if (!kept) kept = read();
        return *kept;
    }

private:
    static std::optional<int>& keptFact(Fact fact);
    void end();
    void syncAsBefore();
    bool open_ = false;
    std::string syncBefore_;  // the connection's synchronous setting to go back to; "": unchanged
};
