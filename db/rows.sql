-- Rows a new database is supplied with, the same on every server.
insert into keyvalue(KeyId, [Value]) values (0, '0');
insert into keyvalue(KeyId, [Value]) values (1, '1');
insert into options([Key], List) values (0, '');
insert into options([Key], List) values (1, '');
insert into options([Key], List) values (2, '');
insert into options([Key], List) values (3, '');
insert into options([Key], List) values (4, '');
insert into options([Key], List) values (5, '');
insert into options([Key], List) values (6, '');
insert into [backup](TypeId, BackDir) values (0, '');
insert into operator(LoginId, [Password], Name, Contact, [Note], Rights) values ('sa', '', '', '', '', '');
