#!/usr/bin/env bash
# Proof that the walker sees money: plants, one at a time, a one-line money fault in a copy of the
# app's sources, builds that copy (its own build folder, the shared compiler cache when there is
# one, 3 jobs), and walks it on a phone for at most SECONDS seconds (60 unless given); a fault in
# what a family's device receives walks a family (a phone and a tablet, and the relay) instead.
# Each walk goes on past SECONDS until it has taken BRIVANE_FAULTS_LEAST_STEPS steps (150 unless
# set): a busy machine takes fewer steps a second, and the walk still goes as far.
# Prints a table: the fault, whether the walk caught it, after how many steps and seconds.
#   scripts/plant-faults.sh [SECONDS] [FAULT-NAME...]
# The copy and its build live in $BRIVANE_FAULTS_DIR (/tmp/brivane-faults-<worktree>); each walk's
# log and figures go there too (NAME.log, NAME.json). The build folder starts as a copy of the
# worktree's own ($BRIVANE_BUILD_DIR, build), and the copy is built and walked in a mount namespace
# of its own where it stands at the worktree's paths: a fault recompiles one file, not the app.
# BRIVANE_FAULTS_SHRINK_SECONDS lets each caught walk be shortened for that long (none by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=60
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
only=("$@")
work="${BRIVANE_FAULTS_DIR:-/tmp/brivane-faults-$(basename "$root")}"
mkdir -p "$work"
work=$(cd "$work" && pwd)
case "$work/" in "$root/"*) echo "BRIVANE_FAULTS_DIR must lie outside the worktree" >&2; exit 2 ;; esac

# name | file | the line as it stands (a fixed text) | the line with the fault [| family]
faults=(
  "expense-form-cent|Classes/screens/entry/ExpenseAddViewController.cpp|std::strtod(nativeAmount.c_str(), nullptr), periods_, notes,|std::strtod(nativeAmount.c_str(), nullptr) + 0.01, periods_, notes,"
  "expense-form-account|Classes/screens/entry/ExpenseAddViewController.cpp|payFromAccountKey, payeeKey_, currency_->text(), currencyAmount_->text(), 0,|payFromAccountKey % 3 + 1, payeeKey_, currency_->text(), currencyAmount_->text(), 0,"
  "expense-movement-cent|Classes/ledger/sync/ExpenseSync.cpp|WriteRules::entryAmountOnAccount(tx, s.account, currency, currencyAmount, homeAmount),|WriteRules::entryAmountOnAccount(tx, s.account, currency, currencyAmount, homeAmount) + 0.01,"
  "expense-movement-sign|Classes/ledger/sync/ExpenseSync.cpp|WriteRules::addMovement(tx, TransType::Expense, s.account, key,|WriteRules::addMovement(tx, TransType::Income, s.account, key,"
  "income-movement-cent|Classes/ledger/sync/IncomeSync.cpp|WriteRules::entryAmountOnAccount(tx, account, currency, currencyAmount, amount), incomeDate,|WriteRules::entryAmountOnAccount(tx, account, currency, currencyAmount, amount) + 0.01, incomeDate,"
  "transfer-in-lost|Classes/ledger/sync/TransferSync.cpp|WriteRules::addMovement(tx, TransType::TransferIn, toAccountKey, key, amount, transferDate,|WriteRules::addMovement(tx, TransType::TransferIn, toAccountKey, key, 0.0 * amount, transferDate,"
  "split-line-dropped|Classes/ledger/sync/ExpenseSync.cpp|for (std::size_t i = 0; i < parts.size() && !tx.failed(); ++i) {|for (std::size_t i = 0; i + 1 < parts.size() && !tx.failed(); ++i) {"
  "bank-row-sign|Classes/ledger/exchange/FITransProcessor.cpp|const double spent = -amount;|const double spent = amount;"
  "home-expenses-cycle-day|Classes/ledger/core/HomeViewCache.cpp|from Expense WHERE isDetailEntry = 'Y' and date>=%@|from Expense WHERE isDetailEntry = 'Y' and date>%@"
  # Over time: entries made when due, entries a recurring form makes at once, budgets rolling over.
  "recurring-expense-day-late|Classes/ledger/core/RecurringEntryGeneration.cpp|addUpdateExpense(nullptr, nullptr, false, date.text(), expense.catKey,|addUpdateExpense(nullptr, nullptr, false, date.plusDays(1).text(), expense.catKey,"
  "recurring-income-amount|Classes/ledger/core/RecurringEntryGeneration.cpp|const std::string amount = amountText(homeAmount(income.amount, income.currency, income.currencyAmount));|const std::string amount = amountText(homeAmount(income.amount, income.currency, income.currencyAmount) + 1.0);"
  "recurring-transfer-reversed|Classes/ledger/core/RecurringEntryGeneration.cpp|if (!TransferSync::addTransfer(date.text(), transfer.fromAccount, transfer.toAccount, amount,|if (!TransferSync::addTransfer(date.text(), transfer.toAccount, transfer.fromAccount, amount,"
  "recurring-form-now-amount|Classes/screens/entry/RecurringExpenseViewController.cpp|const double amount = std::strtod(nativeAmount.c_str(), nullptr);|const double amount = std::strtod(nativeAmount.c_str(), nullptr) * 1.01;"
  "rollover-drops-carried|Classes/ledger/core/RecurringEntryGeneration.cpp|const std::string carried = amountText(carriedIn + budgeted - spent);|const std::string carried = amountText(budgeted - spent);"
  "rollover-ignores-spent|Classes/ledger/core/RecurringEntryGeneration.cpp|const std::string carried = amountText(carriedIn + budgeted - spent);|const std::string carried = amountText(carriedIn + budgeted);"
  "budget-remains-no-carried|Classes/ledger/core/BudgetAmountCache.cpp|budget.availableAmount = budget.rolloverBalance + budget.budgetAmount - budget.expenseAmount;|budget.availableAmount = budget.budgetAmount - budget.expenseAmount;"
  "recurring-transfer-now-reversed|Classes/screens/entry/AddRecurringTransferViewController.cpp|if (TransferSync::addTransfer(date, fromAccountKey_, toAccountKey_, sides_.nativeAmount, currency_->text(),|if (TransferSync::addTransfer(date, toAccountKey_, fromAccountKey_, sides_.nativeAmount, currency_->text(),"
)
# Paying a bill, amounts in another currency, edits and deletes.
faults+=(
  "bill-payment-cent|Classes/screens/entry/ExpenseAddViewController.cpp|nativeAmount = fnd::format(BVAppSettings::getcFormat(), bill->amount);|nativeAmount = fnd::format(BVAppSettings::getcFormat(), bill->amount + 0.01);"
  "pad-stored-rate|Classes/screens/entry/AmountInputController.cpp|rate_ = AmountText::value(exchangeRate);|rate_ = Utilities::getExchangeRateFrom(currency, nativeCurrency);"
  "expense-edit-old-account|Classes/ledger/sync/ExpenseSync.cpp|WriteRules::addMovement(tx, TransType::Expense, account, expense.key,|WriteRules::addMovement(tx, TransType::Expense, expense.payFrom, expense.key,"
  "income-edit-old-account|Classes/ledger/sync/IncomeSync.cpp|if (account != 0) addIncomeMovement(tx, income.key, account, incomeDate,|if (account != 0) addIncomeMovement(tx, income.key, income.addIncomeTo, incomeDate,"
  "expense-delete-keeps-movement|Classes/ledger/sync/ExpenseSync.cpp|if (moved >= 1) removeMovement(tx, removed);|if (moved > 1) removeMovement(tx, removed);"
  "transfer-change-keeps-in|Classes/ledger/sync/TransferSync.cpp|TransType::TransferIn, key),|TransType::TransferOut, key),"
  "income-delete-keeps-movement|Classes/ledger/sync/IncomeSync.cpp|tx.exec(sql(\"DELETE FROM Income where key = %d\", income.key), \"Can't delete recurring income record\");|tx.exec(sql(\"DELETE FROM Income where key = %d\", income.key), \"Can't delete recurring income record\"); if (income.key > 0) return tx.commit();"
)
# Refunds and reversals in a bank statement, and a transfer a family's device receives.
faults+=(
  "bank-refund-as-spent|Classes/ledger/exchange/FITransProcessor.cpp|const double spent = -amount;|const double spent = amount > 0 ? amount : -amount;"
  "bank-reversal-as-income|Classes/ledger/exchange/FITransProcessor.cpp|return IncomeSync::addIncome(row.listed.type, day, formatted(amount * toHome), currency, formatted(amount),|return IncomeSync::addIncome(row.listed.type, day, formatted((amount < 0 ? -amount : amount) * toHome), currency, formatted(amount < 0 ? -amount : amount),"
  "received-transfer-reversed|Classes/ledger/sync/TransferSync.cpp|addTransferInternal(in.transferDate, in.fromAccountKey(), in.toAccountKey(), in.amount.text, in.currency,|addTransferInternal(in.transferDate, in.toAccountKey(), in.fromAccountKey(), in.amount.text, in.currency,|family"
)

# The sources as they stand (tracked and new files), copied where newer, so that a second run
# rebuilds only what changed.
copy_sources() {
  mkdir -p "$work/src/build"
  git ls-files -co --exclude-standard -z | xargs -0 cp -p -u --parents -t "$work/src" 2>/dev/null || true
  for packages in Resources/web/node_modules e2e/node_modules; do
    if [ -d "$packages" ] && [ ! -d "$work/src/$packages" ]; then cp -a "$packages" "$work/src/$packages"; fi
  done
  [ -f "$work/build/build.ninja" ] || cp -a "$root/${BRIVANE_BUILD_DIR:-build}" "$work/build"
}

# Runs a command in the copy, seen at the worktree's own paths.
in_copy() {
  unshare -m --propagation private bash -c 'mount --bind "$1" "$2" && mount --bind "$3" "$2/build" && cd "$2" && shift 3 && "$@"' \
    _ "$work/src" "$root" "$work/build" "$@"
}

# The shared compiler cache where the machine has one.
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache); fi

build() {
  in_copy env "${launcher[@]}" BRIVANE_JOBS=3 BRIVANE_BUILD_DIR=build scripts/build.sh "$1" >"$work/build.log" 2>&1
}

# Walks the copy: a phone, or a family (a phone, a tablet and the relay).
walk() {
  local name=$1 family=$2 script=e2e/walk.test.mjs
  [ "$family" = family ] && script=e2e/walk-family.test.mjs
  in_copy env BRIVANE_PROGRAM="$root/build/brivane" BRIVANE_SYNC_PROGRAM="$root/build/brivane-sync" BRIVANE_WALK_DEVICE=phone \
    BRIVANE_WALK_SECONDS="$seconds" BRIVANE_WALK_LEAST_STEPS="${BRIVANE_FAULTS_LEAST_STEPS:-150}" BRIVANE_WALK_SEED="${BRIVANE_WALK_SEED:-2026}" \
    BRIVANE_WALK_SHRINK_SECONDS="${BRIVANE_FAULTS_SHRINK_SECONDS:-0}" BRIVANE_WALK_FIGURES="$work/$name.json" \
    node "$script" >"$work/$name.log" 2>&1
}

copy_sources
printf '%-32s | %-7s | %6s | %s\n' fault caught steps "seconds to catch"
printf '%-32s-|-%-7s-|-%6s-|-%s\n' -------------------------------- ------- ------ ----------------
status=0
relay_built=0
for entry in "${faults[@]}"; do
  IFS='|' read -r name file line faulty family <<<"$entry"
  if [ ${#only[@]} -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qx "$name"; then continue; fi
  # The relay is no part of a planted fault: it is built once, for the family walks.
  if [ "$family" = family ] && [ $relay_built = 0 ]; then
    build relay || { echo "the relay does not build (see $work/build.log)" >&2; exit 1; }
    relay_built=1
  fi
  target="$work/src/$file"
  cp "$root/$file" "$target"
  count=$(grep -cF -- "$line" "$target" || true)
  if [ "$count" != 1 ]; then
    printf '%-32s | %-7s | %6s | %s\n' "$name" "-" "-" "the line is found $count times in $file"
    status=1
    continue
  fi
  FAULT_LINE="$line" FAULT_NEW="$faulty" perl -0pi -e 's/\Q$ENV{FAULT_LINE}\E/$ENV{FAULT_NEW}/' "$target"
  if ! build app; then
    printf '%-32s | %-7s | %6s | %s\n' "$name" "-" "-" "does not build (see $work/build.log)"
    cp "$root/$file" "$target"
    status=1
    continue
  fi
  walk_status=0
  rm -f "$work/$name.json"
  walk "$name" "$family" || walk_status=$?
  cp "$root/$file" "$target"
  if [ $walk_status -ne 0 ] && [ -f "$work/$name.json" ]; then
    read -r steps secs < <(node -e 'const f=require(process.argv[1]); console.log((f.failedAt||{}).step, (f.failedAt||{}).seconds)' "$work/$name.json")
    printf '%-32s | %-7s | %6s | %s\n' "$name" yes "$steps" "$secs"
  else
    printf '%-32s | %-7s | %6s | %s\n' "$name" NO "-" "-"
    status=1
  fi
done
exit $status
