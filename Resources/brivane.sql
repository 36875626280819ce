-- The seed database: the ledger at schema version 1. Every later table, column and index is added
-- by the schema steps when the app first opens the copy in Documents.

CREATE TABLE Settings (
    appCycle INTEGER,
    debugFlag INTEGER,
    deleteExpenseAfter INTEGER,
    deleteReceiptAfter INTEGER,
    imageResolution INTEGER,
    passwordOnOff INTEGER,
    screenMajor INTEGER,
    screenMinor INTEGER,
    tranDownloadPeriod INTEGER,
    future2 INTEGER,
    future3 INTEGER,
    initialBudget REAL,
    cycleStartDate DATE,
    lastRun DATETIME,
    future6 DATETIME,
    currency TEXT,
    locale TEXT,
    email TEXT,
    password TEXT,
    passwordEmail TEXT,
    future1 TEXT,
    future4 TEXT,
    future5 TEXT,
    future7 TEXT,
    future8 TEXT
);

-- lastRun lies well in the past so the first activation runs the daily tasks; the currency and
-- locale are the device's, set by the schema steps.
INSERT INTO Settings (appCycle, debugFlag, deleteExpenseAfter, deleteReceiptAfter, imageResolution,
    passwordOnOff, screenMajor, screenMinor, tranDownloadPeriod, future2, future3, initialBudget,
    cycleStartDate, lastRun, future6, currency, locale, email, password, passwordEmail,
    future1, future4, future5, future7, future8)
VALUES (0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0.0,
    '', '2000-01-01 00:00:00', '', '', '', '', '', '',
    '0', 'N', 'N', '0', '');

CREATE TABLE Category (
    key INTEGER PRIMARY KEY,
    name TEXT,
    icon TEXT,
    deleteOK CHAR(1) DEFAULT 'Y'
);

-- A new subcategory has no budget (amount 0 over 1 period) and no old-style recurring expense.
CREATE TABLE SubCategory (
    key INTEGER PRIMARY KEY,
    catKey INTEGER,
    name TEXT,
    icon TEXT,
    deleteOK CHAR(1) DEFAULT 'Y',
    amount REAL DEFAULT 0,
    forPeriod INTEGER DEFAULT 1,
    autoGenExpEntry CHAR(1) DEFAULT 'N',
    autoGenDay INTEGER DEFAULT 1
);

CREATE TABLE Expense (
    key INTEGER PRIMARY KEY,
    date DATE,
    catKey INTEGER,
    subCatKey INTEGER,
    amount REAL,
    periods INTEGER DEFAULT 1,
    notes TEXT,
    isDetailEntry CHAR(1) DEFAULT 'Y',
    masterKey INTEGER DEFAULT -1,
    includesReceipt CHAR(1) DEFAULT 'N'
);

CREATE TABLE Income (
    key INTEGER PRIMARY KEY,
    name TEXT,
    date DATE,
    amount REAL,
    notes TEXT,
    masterKey INTEGER DEFAULT -1
);

CREATE TABLE RecurringIncome (
    key INTEGER PRIMARY KEY,
    name TEXT,
    amount REAL,
    startDate DATE,
    nextGenDate DATE,
    timesAYear INTEGER,
    notes TEXT,
    modulus INTEGER DEFAULT 0
);
