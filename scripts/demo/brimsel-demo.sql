-- A demo database: two tables in schema dba, readable by the demo user.
CREATE SCHEMA dba;
CREATE TABLE dba.einstellungen (
  einstellung varchar(40) PRIMARY KEY,
  wert varchar(200)
);
CREATE TABLE dba.konfiguration (
  bestellnr integer PRIMARY KEY,
  installiert varchar(1) NOT NULL,
  demo varchar(1) NOT NULL,
  demoanzahl integer,
  bezeichnung varchar(60)
);
INSERT INTO dba.einstellungen (einstellung, wert) VALUES
  ('Version', '7.4.2'),
  ('Beginn', '2019-01-01'),
  ('Firma', 'Müller & Söhne Haustechnik GmbH'),
  ('Strasse', 'Lindenstraße 12'),
  ('Ort', '34117 Kassel'),
  ('Waehrung', 'EUR'),
  ('Sprache', 'Deutsch'),
  ('Sicherung', 'täglich 22:00');
INSERT INTO dba.konfiguration (bestellnr, installiert, demo, demoanzahl, bezeichnung) VALUES
  (1005, 'J', 'J', 30, 'Grundsystem'),
  (1010, 'J', 'N', 0, 'Auftragsbearbeitung'),
  (1028, 'J', 'N', 0, 'Fakturierung'),
  (1039, 'J', 'N', 0, 'Lagerverwaltung'),
  (1048, 'J', 'N', 0, 'Bestellwesen'),
  (1051, 'J', 'N', 0, 'Finanzbuchhaltung'),
  (1061, 'J', 'N', 0, 'Kostenrechnung'),
  (1078, 'J', 'N', 0, 'Lohnbuchhaltung'),
  (1089, 'J', 'N', 0, 'Zeiterfassung'),
  (1099, 'N', 'J', 50, 'Projektverwaltung'),
  (1109, 'J', 'J', 5, 'Kundenservice'),
  (1118, 'N', 'J', 20, 'Serienbriefe'),
  (1126, 'J', 'N', 0, 'Mahnwesen'),
  (1134, 'N', 'J', 10, 'Zahlungsverkehr'),
  (1141, 'N', 'J', 10, 'Kassenmodul'),
  (1155, 'J', 'N', 0, 'Filialverwaltung'),
  (1169, 'J', 'N', 0, 'Etikettendruck'),
  (1178, 'J', 'N', 0, 'Versandabwicklung'),
  (1189, 'N', 'J', 20, 'Statistik'),
  (1194, 'J', 'N', 0, 'Controlling'),
  (1203, 'J', 'N', 0, 'Dokumentenarchiv'),
  (1217, 'N', 'J', 30, 'Webshop-Anbindung'),
  (1224, 'N', 'J', 5, 'Buchhaltungsexport'),
  (1231, 'J', 'N', 0, 'Mobile Erfassung'),
  (1245, 'J', 'N', 0, 'Terminplanung'),
  (1250, 'N', 'J', 5, 'Wartungsverträge'),
  (1268, 'N', 'J', 20, 'Chargenverwaltung'),
  (1275, 'N', 'J', 50, 'Seriennummern'),
  (1287, 'N', 'J', 30, 'Provisionsabrechnung'),
  (1291, 'N', 'J', 20, 'Mehrmandanten'),
  (1307, 'N', 'J', 5, 'Fremdwährungen'),
  (1310, 'N', 'J', 20, 'Intrastat-Meldung'),
  (1329, 'N', 'J', 30, 'Inventur'),
  (1334, 'N', 'J', 20, 'Kommissionierung'),
  (1340, 'N', 'J', 20, 'Rücksendungen'),
  (1352, 'N', 'J', 30, 'Benutzerverwaltung');
