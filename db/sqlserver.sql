-- Tables of the customer-service system, SQL Server edition.
-- Texts are Unicode (nvarchar), so Chinese text survives whatever the server's code page.

create table keyvalue (
    KeyId integer not null primary key,
    [Value] nvarchar(50)
);

create table operator (
    LoginId nvarchar(50) not null primary key,
    [Password] nvarchar(200),
    Name nvarchar(50),
    Contact nvarchar(100),
    [Note] nvarchar(255),
    Rights nvarchar(max)
);

create table client (
    Id integer not null primary key,
    LookId nvarchar(20),
    Name nvarchar(50),
    Linkman nvarchar(30),
    Addr nvarchar(50),
    Tel nvarchar(50),
    Zip nvarchar(6),
    BuyDate datetime,
    FixDate datetime,
    FixedDate datetime,
    MachineNo nvarchar(50),
    InvoiceNo nvarchar(50),
    Saleman nvarchar(50),
    OuterNo nvarchar(50),
    Fixman nvarchar(50),
    Qty integer,
    Shop nvarchar(50),
    [Note] nvarchar(max)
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
    Fixman nvarchar(50),
    Reason nvarchar(max),
    Solution nvarchar(max)
);
create index servicing_ClientId on servicing (ClientId);
create index servicing_FixedDate on servicing (FixedDate);

create table visit (
    Id integer not null primary key,
    ClientId integer,
    VizDate datetime,
    Vizman nvarchar(50),
    VizStuff nvarchar(max),
    VizSolution nvarchar(max)
);
create index visit_ClientId on visit (ClientId);
-- The business reminders: each client's last visit read from the index alone.
create index visit_ClientId_VizDate on visit (ClientId, VizDate);
-- The count of the clients due a visit: those visited since a day, from the index alone.
create index visit_VizDate on visit (VizDate, ClientId);

create table callin (
    Id integer not null primary key,
    ClientName nvarchar(50),
    PhoneNo nvarchar(30),
    Caller nvarchar(30),
    Receptionist nvarchar(30),
    CallDate datetime,
    Question nvarchar(max),
    Deals nvarchar(max),
    Result nvarchar(max)
);
create index callin_CallDate on callin (CallDate);

create table syscols (
    F02 integer not null primary key,
    F06 nvarchar(max)
);

create table report (
    Id integer not null primary key,
    GrpId integer,
    Title nvarchar(100),
    Fr3File varbinary(max)
);

create table Company (
    Id integer not null primary key,
    CompanyName nvarchar(100),
    Manager nvarchar(50),
    Tel nvarchar(50),
    Fax nvarchar(50),
    Address nvarchar(100),
    Zip nvarchar(10),
    Profile nvarchar(max),
    Updated bit
);

create table options (
    [Key] integer not null primary key,
    List nvarchar(max)
);

create table [backup] (
    TypeId integer,
    BackDir nvarchar(255)
);

create table link (
    Id integer identity(1,1) primary key,
    GroupId integer,
    Title nvarchar(100),
    lpFile nvarchar(255),
    lpParameters nvarchar(255),
    [Note] nvarchar(255)
);
