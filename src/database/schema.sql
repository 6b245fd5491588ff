-- The membership database: six tables. Texts check their length and integers their range, so a
-- value that does not fit fails its statement with a message naming the column.
-- Dates are ISO text as Qt binds a QDateTime; day zero is 1899-12-30.

CREATE TABLE CorMaster (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Firstname VARCHAR(25) COLLATE NOCASE CONSTRAINT "Firstname is longer than 25 characters" CHECK (length(Firstname) <= 25),
    LastName VARCHAR(25) COLLATE NOCASE CONSTRAINT "LastName is longer than 25 characters" CHECK (length(LastName) <= 25),
    Address VARCHAR(50) COLLATE NOCASE CONSTRAINT "Address is longer than 50 characters" CHECK (length(Address) <= 50),
    Town VARCHAR(30) COLLATE NOCASE CONSTRAINT "Town is longer than 30 characters" CHECK (length(Town) <= 30),
    State VARCHAR(20) COLLATE NOCASE CONSTRAINT "State is longer than 20 characters" CHECK (length(State) <= 20),
    Zip VARCHAR(12) COLLATE NOCASE CONSTRAINT "Zip is longer than 12 characters" CHECK (length(Zip) <= 12),
    Joined DATETIME,
    Company VARCHAR(10) COLLATE NOCASE CONSTRAINT "Company is longer than 10 characters" CHECK (length(Company) <= 10),
    Status VARCHAR(12) COLLATE NOCASE CONSTRAINT "Status is longer than 12 characters" CHECK (length(Status) <= 12),
    DOB DATETIME,
    JoinCor DATETIME,
    Certificate SMALLINT CONSTRAINT "Certificate is outside the range -32768 to 32767" CHECK (Certificate BETWEEN -32768 AND 32767),
    MemberNumber VARCHAR(15) COLLATE NOCASE CONSTRAINT "MemberNumber is longer than 15 characters" CHECK (length(MemberNumber) <= 15),
    Relation VARCHAR(25) COLLATE NOCASE CONSTRAINT "Relation is longer than 25 characters" CHECK (length(Relation) <= 25),
    BenLast VARCHAR(25) COLLATE NOCASE CONSTRAINT "BenLast is longer than 25 characters" CHECK (length(BenLast) <= 25),
    BenFirst VARCHAR(25) COLLATE NOCASE CONSTRAINT "BenFirst is longer than 25 characters" CHECK (length(BenFirst) <= 25),
    BenAddress VARCHAR(30) COLLATE NOCASE CONSTRAINT "BenAddress is longer than 30 characters" CHECK (length(BenAddress) <= 30),
    BenTown VARCHAR(30) COLLATE NOCASE CONSTRAINT "BenTown is longer than 30 characters" CHECK (length(BenTown) <= 30),
    BenState VARCHAR(10) COLLATE NOCASE CONSTRAINT "BenState is longer than 10 characters" CHECK (length(BenState) <= 10),
    BenZip VARCHAR(14) COLLATE NOCASE CONSTRAINT "BenZip is longer than 14 characters" CHECK (length(BenZip) <= 14),
    CheckAmount CURRENCY,
    CheckNumber INTEGER CONSTRAINT "CheckNumber is outside the range -2147483648 to 2147483647" CHECK (CheckNumber BETWEEN -2147483648 AND 2147483647),
    NoCheck BOOLEAN NOT NULL DEFAULT 0,
    Cards BOOLEAN NOT NULL DEFAULT 0,
    Special BOOLEAN NOT NULL DEFAULT 0,
    Extra BOOLEAN NOT NULL DEFAULT 0,
    DeptBadge INTEGER CONSTRAINT "DeptBadge is outside the range -2147483648 to 2147483647" CHECK (DeptBadge BETWEEN -2147483648 AND 2147483647),
    NonMember BOOLEAN NOT NULL DEFAULT 0,
    Phone VARCHAR(14) COLLATE NOCASE CONSTRAINT "Phone is longer than 14 characters" CHECK (length(Phone) <= 14),
    DeptMember BOOLEAN NOT NULL DEFAULT 0,
    "check" BOOLEAN NOT NULL DEFAULT 0,
    EmailAddress VARCHAR(80) COLLATE NOCASE CONSTRAINT "EmailAddress is longer than 80 characters" CHECK (length(EmailAddress) <= 80),
    GeneralNotes VARCHAR(255) COLLATE NOCASE CONSTRAINT "GeneralNotes is longer than 255 characters" CHECK (length(GeneralNotes) <= 255)
);

CREATE TABLE Deletions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firstname VARCHAR(25) COLLATE NOCASE CONSTRAINT "firstname is longer than 25 characters" CHECK (length(firstname) <= 25),
    Lastname VARCHAR(25) COLLATE NOCASE CONSTRAINT "Lastname is longer than 25 characters" CHECK (length(Lastname) <= 25),
    lastaddress VARCHAR(50) COLLATE NOCASE CONSTRAINT "lastaddress is longer than 50 characters" CHECK (length(lastaddress) <= 50),
    LastTown VARCHAR(30) COLLATE NOCASE CONSTRAINT "LastTown is longer than 30 characters" CHECK (length(LastTown) <= 30),
    laststate VARCHAR(20) COLLATE NOCASE CONSTRAINT "laststate is longer than 20 characters" CHECK (length(laststate) <= 20),
    lastzip VARCHAR(12) COLLATE NOCASE CONSTRAINT "lastzip is longer than 12 characters" CHECK (length(lastzip) <= 12),
    datejoin DATETIME,
    lastcomp VARCHAR(10) COLLATE NOCASE CONSTRAINT "lastcomp is longer than 10 characters" CHECK (length(lastcomp) <= 10),
    joincor DATETIME,
    Reason VARCHAR(30) COLLATE NOCASE CONSTRAINT "Reason is longer than 30 characters" CHECK (length(Reason) <= 30),
    DateDeleted DATETIME
);

CREATE TABLE NonMembers (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    "Last" VARCHAR(25) COLLATE NOCASE CONSTRAINT "Last is longer than 25 characters" CHECK (length("Last") <= 25),
    "First" VARCHAR(25) COLLATE NOCASE CONSTRAINT "First is longer than 25 characters" CHECK (length("First") <= 25),
    Address VARCHAR(30) COLLATE NOCASE CONSTRAINT "Address is longer than 30 characters" CHECK (length(Address) <= 30),
    Town VARCHAR(30) COLLATE NOCASE CONSTRAINT "Town is longer than 30 characters" CHECK (length(Town) <= 30),
    State VARCHAR(10) COLLATE NOCASE CONSTRAINT "State is longer than 10 characters" CHECK (length(State) <= 10),
    Zip VARCHAR(15) COLLATE NOCASE CONSTRAINT "Zip is longer than 15 characters" CHECK (length(Zip) <= 15),
    Company VARCHAR(15) COLLATE NOCASE CONSTRAINT "Company is longer than 15 characters" CHECK (length(Company) <= 15)
);

CREATE TABLE Documents (
    DocumentID INTEGER PRIMARY KEY AUTOINCREMENT,
    ID INTEGER CONSTRAINT "ID is outside the range -2147483648 to 2147483647" CHECK (ID BETWEEN -2147483648 AND 2147483647),
    Document_Name VARCHAR(255) COLLATE NOCASE CONSTRAINT "Document_Name is longer than 255 characters" CHECK (length(Document_Name) <= 255)
);

CREATE TABLE noshow (
    "Last" VARCHAR(50) COLLATE NOCASE CONSTRAINT "Last is longer than 50 characters" CHECK (length("Last") <= 50),
    "First" VARCHAR(50) COLLATE NOCASE CONSTRAINT "First is longer than 50 characters" CHECK (length("First") <= 50),
    Town VARCHAR(50) COLLATE NOCASE CONSTRAINT "Town is longer than 50 characters" CHECK (length(Town) <= 50),
    Company VARCHAR(50) COLLATE NOCASE CONSTRAINT "Company is longer than 50 characters" CHECK (length(Company) <= 50),
    id INTEGER PRIMARY KEY AUTOINCREMENT
);

CREATE TABLE members (
    membersID INTEGER PRIMARY KEY AUTOINCREMENT,
    LastName VARCHAR(50) COLLATE NOCASE CONSTRAINT "LastName is longer than 50 characters" CHECK (length(LastName) <= 50),
    FirstName VARCHAR(50) COLLATE NOCASE CONSTRAINT "FirstName is longer than 50 characters" CHECK (length(FirstName) <= 50),
    EmployeeNumber VARCHAR(30) COLLATE NOCASE CONSTRAINT "EmployeeNumber is longer than 30 characters" CHECK (length(EmployeeNumber) <= 30)
);

-- The five orders of the member list, each holding every column of a list line but the flag, so that
-- the lines passed over on the way to a window are read from the index alone (the flag is read from
-- the member's row for the lines shown; kept out of these, it leaves "Check All Names" five indexes
-- fewer to rewrite); the flagged members for the card count, and a narrow index that the count of all
-- members reads instead of a wide one. The program adds the indexes named CorMasterList... to a
-- database that lacks them.
CREATE INDEX CorMasterListLinesByName ON CorMaster (LastName, Firstname, ID, JoinCor);
CREATE INDEX CorMasterListLinesByCompany ON CorMaster (Company, ID, LastName, Firstname, JoinCor);
CREATE INDEX CorMasterListLinesByJoinCor ON CorMaster (JoinCor, ID, LastName, Firstname);
CREATE INDEX CorMasterListLinesByZip ON CorMaster (Zip, ID, LastName, Firstname, JoinCor);
CREATE INDEX CorMasterListLinesByCertificate ON CorMaster (Certificate, ID, LastName, Firstname, JoinCor);
CREATE INDEX CorMasterListFlagged ON CorMaster (Cards) WHERE Cards <> 0;
CREATE INDEX CorMasterListCount ON CorMaster (Cards);
-- The printed lists: grouped by company or status (the group expression of their statements, then
-- the name order, so the first page needs no sort and the count by group reads this index alone), and
-- the members whose birthday or anniversary falls on a day, in name order, by the month and day of
-- the date text ("MM-DD"). The program adds the indexes named CorMasterPrint... as it adds the list's.
CREATE INDEX CorMasterPrintByCompany ON CorMaster (upper(coalesce(nullif(trim(Company), ''), '(none)')), LastName, Firstname, ID);
CREATE INDEX CorMasterPrintByStatus ON CorMaster (upper(coalesce(nullif(trim(Status), ''), '(none)')), LastName, Firstname, ID);
CREATE INDEX CorMasterPrintBirthdays ON CorMaster (substr(DOB, 6, 5), LastName, Firstname, ID, DOB);
CREATE INDEX CorMasterPrintAnniversaries ON CorMaster (substr(Joined, 6, 5), LastName, Firstname, ID, Joined);
-- The lookups of a member's documents and the other lists by name.
CREATE INDEX DocumentsByMember ON Documents (ID);
CREATE INDEX NonMembersByName ON NonMembers ("Last", "First");
CREATE INDEX DeletionsByName ON Deletions (Lastname, firstname);
