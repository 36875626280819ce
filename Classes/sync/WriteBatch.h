#pragma once
// Many writes in one transaction: the writes made while a batch is open (a received batch, the
// daily generation, the data steps, an import) each run in a savepoint of the batch's transaction,
// so one commit - one disk sync - covers them all and a failing write still undoes only itself.
//
//   WriteBatch batch;
//   for (...) PayeeSync::processAddPayee(op, seq);   // each in its own savepoint
//   batch.commit();                                  // rolled back when it goes out of scope
class WriteBatch {
public:
    WriteBatch();
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // False when the batch could not begin (another transaction is open): its writes then run as
    // they would without it.
    bool ok() const { return open_; }
    bool commit();

    // Whether a batch is open on the connection.
    static bool isOpen();

private:
    bool open_ = false;
};
