-- Tables of the customer-service system, SQLite edition.
-- Date-times are stored as texts "yyyy-MM-dd HH:mm:ss[.zzz]", which sort as the moments they
-- stand for; day literals are written "yyyy-MM-dd 00:00:00".

create table keyvalue (
    KeyId integer not null primary key,
    [Value] varchar(50)
);

create table operator (
    LoginId varchar(50) not null primary key,
    [Password] varchar(200),
    Name varchar(50),
    Contact varchar(100),
    [Note] varchar(255),
    Rights text
);

create table client (
    Id integer not null primary key,
    LookId varchar(20),
    Name varchar(50),
    Linkman varchar(30),
    Addr varchar(50),
    Tel varchar(50),
    Zip varchar(6),
    BuyDate datetime,
    FixDate datetime,
    FixedDate datetime,
    MachineNo varchar(50),
    InvoiceNo varchar(50),
    Saleman varchar(50),
    OuterNo varchar(50),
    Fixman varchar(50),
    Qty integer,
    Shop varchar(50),
    [Note] text
);
create index client_BuyDate on client (BuyDate);
create index client_FixDate on client (FixDate);
-- The business reminders: the installation's end of the clients never visited.
create index client_FixedDate on client (FixedDate);

create table servicing (
    Id integer not null primary key,
    ClientId integer,
    RepDate datetime,
    GoDate datetime,
    FixedDate datetime,
    Fixman varchar(50),
    Reason text,
    Solution text
);
create index servicing_ClientId on servicing (ClientId);
create index servicing_FixedDate on servicing (FixedDate);

create table visit (
    Id integer not null primary key,
    ClientId integer,
    VizDate datetime,
    Vizman varchar(50),
    VizStuff text,
    VizSolution text
);
create index visit_ClientId on visit (ClientId);
-- The business reminders: each client's last visit read from the index alone.
create index visit_ClientId_VizDate on visit (ClientId, VizDate);
-- The count of the clients due a visit: those visited since a day, from the index alone.
create index visit_VizDate on visit (VizDate, ClientId);

create table callin (
    Id integer not null primary key,
    ClientName varchar(50),
    PhoneNo varchar(30),
    Caller varchar(30),
    Receptionist varchar(30),
    CallDate datetime,
    Question text,
    Deals text,
    Result text
);
create index callin_CallDate on callin (CallDate);

create table syscols (
    F02 integer not null primary key,
    F06 text
);

create table report (
    Id integer not null primary key,
    GrpId integer,
    Title varchar(100),
    Fr3File blob
);

create table Company (
    Id integer not null primary key,
    CompanyName varchar(100),
    Manager varchar(50),
    Tel varchar(50),
    Fax varchar(50),
    Address varchar(100),
    Zip varchar(10),
    Profile text,
    Updated boolean
);

create table options (
    [Key] integer not null primary key,
    List text
);

create table [backup] (
    TypeId integer,
    BackDir varchar(255)
);

create table link (
    Id integer primary key autoincrement,
    GroupId integer,
    Title varchar(100),
    lpFile varchar(255),
    lpParameters varchar(255),
    [Note] varchar(255)
);
