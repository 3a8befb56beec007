<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="cs_CZ">
<context>
    <name>CalibrationCertificate</name>
    <message>
        <source>VYHOVUJE</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>NEVYHOVUJE</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>PODMÍNĚNĚ</source>
        <translation>CONDITIONAL</translation>
    </message>
    <message>
        <source>NEOVĚŘENO</source>
        <translation>NOT VERIFIED</translation>
    </message>
</context>
<context>
    <name>CalibrationOffer</name>
    <message>
        <source>Zadaná hodnota [mA]</source>
        <translation>Applied value [mA]</translation>
    </message>
    <message>
        <source>Zadaná hodnota [V,mA]</source>
        <translation>Applied value [V,mA]</translation>
    </message>
    <message>
        <source>Zadaná hodnota [V]</source>
        <translation>Applied value [V]</translation>
    </message>
</context>
<context>
    <name>CalibrationProcedure</name>
    <message>
        <source>Vyber kalibrovaný vstup a rozsah, stiskni tlačítko Kalibrace.</source>
        <translation>Choose the input and range, press Calibrate.</translation>
    </message>
    <message>
        <source>Zkratuj vstup a stiskni tlačítko Potvrzení.</source>
        <translation>Short the input and press Confirm.</translation>
    </message>
    <message>
        <source>Připoj na vstup napětí 80-100% rozsahu, zadej hodnotu napětí a stiskni tlačítko Potvrzení.</source>
        <translation>Apply 80-100% of the range in volts to the input, enter the voltage and press Confirm.</translation>
    </message>
    <message>
        <source>Připoj na vstup proud 80-100% rozsahu, zadej hodnotu proudu a stiskni tlačítko Potvrzení.</source>
        <translation>Apply 80-100% of the range in current to the input, enter the current and press Confirm.</translation>
    </message>
    <message>
        <source>Chyba naměřených hodnot. Zkontroluj připojení vstupu a proveď znovu kalibraci.</source>
        <translation>Measured values are wrong. Check the input&apos;s wiring and calibrate again.</translation>
    </message>
    <message>
        <source>Hodnota napětí musí být v 80-100% rozsahu.</source>
        <translation>The voltage must be 80-100% of the range.</translation>
    </message>
    <message>
        <source>Hodnota proudu musí být v rozsahu 18-20mA.</source>
        <translation>The current must be 18-20mA.</translation>
    </message>
    <message>
        <source> Pozor na desetinnou čárku resp. tečku (nastaveno v systému).</source>
        <translation> Mind the decimal comma or point (as set in the system).</translation>
    </message>
    <message>
        <source>Chyba zápisu do konfigurační paměti modulu.</source>
        <translation>Writing the module&apos;s configuration memory failed.</translation>
    </message>
    <message>
        <source>Číslo vstupu musí být v rozsahu 0-7.</source>
        <translation>The input number must be 0-7.</translation>
    </message>
    <message>
        <source>Kalibrace vstupu zrušena !</source>
        <translation>Input calibration cancelled!</translation>
    </message>
    <message>
        <source>Vstup zkalibrován.</source>
        <translation>Input calibrated.</translation>
    </message>
    <message>
        <source> Probíhá zápis kalibračních konstant.</source>
        <translation> Writing the calibration constants.</translation>
    </message>
    <message>
        <source> Kalibrace vstupu AIN</source>
        <translation> Calibration of input AIN</translation>
    </message>
</context>
<context>
    <name>CertificateFields</name>
    <message>
        <source>Laboratoř</source>
        <translation>Laboratory</translation>
    </message>
    <message>
        <source>Adresa laboratoře</source>
        <translation>Laboratory address</translation>
    </message>
    <message>
        <source>Místo kalibrace</source>
        <translation>Place of calibration</translation>
    </message>
    <message>
        <source>Schválil</source>
        <translation>Authorised by</translation>
    </message>
    <message>
        <source>Funkce schvalujícího</source>
        <translation>Role of the authorising person</translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation>Tolerance</translation>
    </message>
    <message>
        <source>Rozhodovací pravidlo</source>
        <translation>Decision rule</translation>
    </message>
    <message>
        <source>Kontrolní body</source>
        <translation>Test points</translation>
    </message>
    <message>
        <source>Počet čtení</source>
        <translation>Readings per point</translation>
    </message>
    <message>
        <source>Teplotní součinitel</source>
        <translation>Temperature coefficient</translation>
    </message>
</context>
<context>
    <name>ConfigTransfer</name>
    <message>
        <source> Probíhá čtení konfigurace z modulu (</source>
        <translation> Reading the configuration from the module (</translation>
    </message>
    <message>
        <source> Probíhá zápis konfigurace do modulu (</source>
        <translation> Writing the configuration to the module (</translation>
    </message>
    <message>
        <source> Konfigurace přečtena.</source>
        <translation> Configuration read.</translation>
    </message>
    <message>
        <source> Chyba zápisu dat.</source>
        <translation> Data write error.</translation>
    </message>
    <message>
        <source> Konfigurace zapsána.</source>
        <translation> Configuration written.</translation>
    </message>
</context>
<context>
    <name>DeviceAccessText</name>
    <message>
        <source>Nemáte oprávnění otevřít %1. Uživatel musí být členem skupiny %2 (sudo adduser $USER %2), pak se odhlaste a znovu přihlaste.</source>
        <translation>You may not open %1. The user must be a member of the group %2 (sudo adduser $USER %2), then log out and in again.</translation>
    </message>
    <message>
        <source>Členství ve skupině %1 zde nelze doporučit</source>
        <translation>Membership of the group %1 cannot be advised here</translation>
    </message>
    <message>
        <source>Zařízení nedává přístup pro čtení i zápis žádné skupině</source>
        <translation>The device gives no group read and write access</translation>
    </message>
    <message>
        <source>Nemáte oprávnění otevřít %1 (vlastník a práva: %2). %3; přístup musí povolit správce systému, například pravidlem udev.</source>
        <translation>You may not open %1 (owner and mode: %2). %3; the system administrator must allow access, for example by a udev rule.</translation>
    </message>
    <message>
        <source>ano</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>ne – chybí členství ve skupině %1</source>
        <translation>no – not a member of the group %1</translation>
    </message>
    <message>
        <source>ne – povolí správce (%1)</source>
        <translation>no – the administrator must allow it (%1)</translation>
    </message>
</context>
<context>
    <name>DriverText</name>
    <message>
        <source>neznámý chybový kód</source>
        <translation>unknown error code</translation>
    </message>
    <message>
        <source>chyba inicializace knihovny </source>
        <translation>library initialisation error </translation>
    </message>
    <message>
        <source>chybná knihovna </source>
        <translation>faulty library </translation>
    </message>
    <message>
        <source>V pořádku</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Zařízení rozhraní nenalezeno</source>
        <translation>Interface device not found</translation>
    </message>
    <message>
        <source>Zařízení rozhraní nelze otevřít</source>
        <translation>Interface device cannot be opened</translation>
    </message>
    <message>
        <source>Zařízení rozhraní používá jiný program</source>
        <translation>Interface device is used by another program</translation>
    </message>
    <message>
        <source>Modul neodpovídá</source>
        <translation>Module does not answer</translation>
    </message>
    <message>
        <source>Chyba kontrolního součtu odpovědi</source>
        <translation>Reply checksum error</translation>
    </message>
    <message>
        <source>Odpověď nepatří k dotazu</source>
        <translation>Reply does not match the request</translation>
    </message>
    <message>
        <source>Spojení se zařízením bylo přerušeno</source>
        <translation>Connection to the device was lost</translation>
    </message>
    <message>
        <source>Neplatný parametr</source>
        <translation>Invalid parameter</translation>
    </message>
    <message>
        <source>Nepodporovaná komunikační rychlost</source>
        <translation>Unsupported baud rate</translation>
    </message>
    <message>
        <source>Neplatné spojení nebo nedostupná funkce</source>
        <translation>Invalid link or function not available</translation>
    </message>
    <message>
        <source>Příliš mnoho otevřených spojení</source>
        <translation>Too many open links</translation>
    </message>
    <message>
        <source>Chyba zápisu do zařízení</source>
        <translation>Device write error</translation>
    </message>
    <message>
        <source>Chyba čtení ze zařízení</source>
        <translation>Device read error</translation>
    </message>
    <message>
        <source>Chyba nastavení sériového portu</source>
        <translation>Serial port setup error</translation>
    </message>
    <message>
        <source>Neplatná IP adresa</source>
        <translation>Invalid IP address</translation>
    </message>
    <message>
        <source>Chyba síťové komunikace</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>Modul nezná příkaz</source>
        <translation>Module does not know the command</translation>
    </message>
    <message>
        <source>Modul odmítl parametr příkazu</source>
        <translation>Module refused the command&apos;s parameter</translation>
    </message>
    <message>
        <source>Modul hlásí chybu</source>
        <translation>Module reports an error</translation>
    </message>
    <message>
        <source>Zařízení není sériový port</source>
        <translation>Device is not a serial port</translation>
    </message>
    <message>
        <source>Modul je zaneprázdněn</source>
        <translation>Module is busy</translation>
    </message>
    <message>
        <source>Neplatný soubor kvdevices.conf</source>
        <translation>Invalid kvdevices.conf file</translation>
    </message>
    <message>
        <source>Neznámý chybový kód</source>
        <translation>Unknown error code</translation>
    </message>
</context>
<context>
    <name>InterfaceKinds</name>
    <message>
        <source>Standardní COMx   (protokol Vexlink-2)</source>
        <translation>Standard COMx   (Vexlink-2 protocol)</translation>
    </message>
    <message>
        <source>ISA karta ISX-310   (protokol Vexlink-2)</source>
        <translation>ISA card ISX-310   (Vexlink-2 protocol)</translation>
    </message>
    <message>
        <source>PCI karta PCX-3310   (protokol Vexlink-2)</source>
        <translation>PCI card PCX-3310   (Vexlink-2 protocol)</translation>
    </message>
    <message>
        <source>USB konvertor USX-3310   (protokol Vexlink-2)</source>
        <translation>USB converter USX-3310   (Vexlink-2 protocol)</translation>
    </message>
    <message>
        <source>LAN konvertor LX-3310   (protokol Vexlink-2)</source>
        <translation>LAN converter LX-3310   (Vexlink-2 protocol)</translation>
    </message>
    <message>
        <source>Standardní COMx   (protokol Modbus RTU)</source>
        <translation>Standard COMx   (Modbus RTU protocol)</translation>
    </message>
    <message>
        <source>PCI karta PCX-3314Q   (protokol Vexlink-2)</source>
        <translation>PCI card PCX-3314Q   (Vexlink-2 protocol)</translation>
    </message>
</context>
<context>
    <name>LinkReady</name>
    <message>
        <source> Připojení k modulu není inicializováno.</source>
        <translation> The link to the module is not initialised.</translation>
    </message>
</context>
<context>
    <name>OpenFailureHint</name>
    <message>
        <source>, zámek %1</source>
        <translation>, lock %1</translation>
    </message>
    <message>
        <source>tento program (jiné spojení%1)</source>
        <translation>this program (another link%1)</translation>
    </message>
    <message>
        <source>Zařízení %1 má otevřené: %2.</source>
        <translation>Device %1 is open in: %2.</translation>
    </message>
    <message>
        <source>Zařízení %1 je zamčeno souborem %2, který neuvádí žádný běžící program; nepoužívá-li zařízení nikdo, smažte jej.</source>
        <translation>Device %1 is locked by the file %2, which names no running program; if nobody uses the device, delete it.</translation>
    </message>
    <message>
        <source>Zařízení %1 má otevřené jiný program; ukončete jej.</source>
        <translation>Device %1 is open in another program; end it.</translation>
    </message>
    <message>
        <source>Existující zařízení nabízí tlačítko „Zařízení…“.</source>
        <translation>The “Device…” button offers the existing devices.</translation>
    </message>
    <message>
        <source>Jiné zařízení určí řádek „%1 = zařízení“ v souboru %2.</source>
        <translation>A line “%1 = device” in the file %2 chooses another device.</translation>
    </message>
    <message>
        <source>Zařízení %1 v systému není.</source>
        <translation>Device %1 is not in the system.</translation>
    </message>
</context>
<context>
    <name>TBusSearch</name>
    <message>
        <source> Vyhledat moduly</source>
        <translation> Search for modules</translation>
    </message>
    <message>
        <source>Adresy od</source>
        <translation>Addresses from</translation>
    </message>
    <message>
        <source>Adresy do</source>
        <translation>Addresses to</translation>
    </message>
    <message>
        <source>Rychlosti</source>
        <translation>Speeds</translation>
    </message>
    <message>
        <source>Skončit u prvního nalezeného modulu</source>
        <translation>Stop at the first module found</translation>
    </message>
    <message>
        <source>Průběh hledání</source>
        <translation>Search progress</translation>
    </message>
    <message>
        <source>Adresa</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Rychlost</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Modul</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>Verze</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Nalezené moduly</source>
        <translation>Modules found</translation>
    </message>
    <message>
        <source>Hledat</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Připojit</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Vyberte alespoň jednu rychlost.</source>
        <translation>Choose at least one speed.</translation>
    </message>
    <message>
        <source>Hledám…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <source>Hledám: adresa %1 při %2 Bd, nalezeno %3.</source>
        <translation>Searching: address %1 at %2 Bd, found %3.</translation>
    </message>
    <message>
        <source>(odpovídá, neodpověděl na identifikaci: chyba %1)</source>
        <translation>(answers, no answer to identification: error %1)</translation>
    </message>
    <message>
        <source>(odpovídá, identifikaci odmítl: chyba %1)</source>
        <translation>(answers, refused identification: error %1)</translation>
    </message>
    <message>
        <source>Rozhraní nelze otevřít: %1</source>
        <translation>Interface cannot be opened: %1</translation>
    </message>
    <message>
        <source>Hledání přerušila chyba rozhraní: %1</source>
        <translation>Search stopped by an interface error: %1</translation>
    </message>
    <message>
        <source>Hledání zastaveno.</source>
        <translation>Search stopped.</translation>
    </message>
    <message>
        <source>Hledání dokončeno.</source>
        <translation>Search complete.</translation>
    </message>
    <message>
        <source> Nalezeno modulů: %1.</source>
        <translation> Modules found: %1.</translation>
    </message>
    <message>
        <source> %1 Bd vynechána: %2.</source>
        <translation> %1 Bd skipped: %2.</translation>
    </message>
    <message>
        <source>Zastavuji…</source>
        <translation>Stopping…</translation>
    </message>
    <message>
        <source>do</source>
        <translation>to</translation>
    </message>
</context>
<context>
    <name>TCertificateWindow</name>
    <message>
        <source> Kalibrační protokol</source>
        <translation> Calibration certificate</translation>
    </message>
    <message>
        <source>RRRR-MM-DD</source>
        <translation>YYYY-MM-DD</translation>
    </message>
    <message>
        <source>Kalibraci provedl a etalon</source>
        <translation>Technician and reference</translation>
    </message>
    <message>
        <source>&amp;Kalibraci provedl</source>
        <translation>&amp;Calibrated by</translation>
    </message>
    <message>
        <source>&amp;Etalon</source>
        <translation>&amp;Reference</translation>
    </message>
    <message>
        <source>&amp;Výrobní číslo etalonu</source>
        <translation>Reference &amp;serial number</translation>
    </message>
    <message>
        <source>&amp;Platnost kalibrace etalonu do</source>
        <translation>Reference calibration &amp;due</translation>
    </message>
    <message>
        <source>Modul a podmínky</source>
        <translation>Module and conditions</translation>
    </message>
    <message>
        <source>&amp;Označení modulu (štítek, výrobní číslo)</source>
        <translation>Module &amp;tag (label, serial number)</translation>
    </message>
    <message>
        <source>&amp;Teplota okolí [°C]</source>
        <translation>&amp;Ambient temperature [°C]</translation>
    </message>
    <message>
        <source>Výsledek</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Číslo protokolu</source>
        <translation>Certificate number</translation>
    </message>
    <message>
        <source>Výsledek ověření</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>Ponech na vstupu přiloženou hodnotu rozpětí a stiskni tlačítko Kontrolní měření.</source>
        <translation>Keep the span value applied to the input and press Check measurement.</translation>
    </message>
    <message>
        <source>Kontrolní &amp;měření</source>
        <translation>Check &amp;measurement</translation>
    </message>
    <message>
        <source>&amp;Uložit PDF…</source>
        <translation>&amp;Save PDF…</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Protokol o kalibraci</source>
        <translation>Calibration certificate</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source> Platnost kalibrace etalonu vypršela.</source>
        <translation> The reference&apos;s calibration has expired.</translation>
    </message>
    <message>
        <source> Datum platnosti kalibrace etalonu zadej ve tvaru RRRR-MM-DD.</source>
        <translation> Enter the reference&apos;s calibration due date as YYYY-MM-DD.</translation>
    </message>
    <message>
        <source>nepřiděleno</source>
        <translation>not assigned</translation>
    </message>
    <message>
        <source>Před kalibrací</source>
        <translation>As found</translation>
    </message>
    <message>
        <source>Po kalibraci</source>
        <translation>As left</translation>
    </message>
    <message>
        <source> Probíhá kontrolní měření.</source>
        <translation> Check measurement in progress.</translation>
    </message>
    <message>
        <source> Kontrolní měření v toleranci.</source>
        <translation> Check measurement within tolerance.</translation>
    </message>
    <message>
        <source> Kontrolní měření mimo toleranci: vstup nevyhovuje.</source>
        <translation> Check measurement out of tolerance: the input fails.</translation>
    </message>
    <message>
        <source> Protokol nemá číslo: deník kalibrací nelze zapsat.</source>
        <translation> The certificate has no number: the calibration journal cannot be written.</translation>
    </message>
    <message>
        <source> Protokol nelze uložit: %1</source>
        <translation> The certificate cannot be saved: %1</translation>
    </message>
    <message>
        <source> Protokol uložen, označení modulu nelze zapsat do nastavení.</source>
        <translation> Certificate saved; the module tag cannot be written to the settings.</translation>
    </message>
    <message>
        <source> Protokol %1 uložen.</source>
        <translation> Certificate %1 saved.</translation>
    </message>
    <message>
        <source>%1 z %2 bodů</source>
        <translation>%1 of %2 points</translation>
    </message>
    <message>
        <source> a kontrola v bodě nastavení</source>
        <translation> and the check at the adjustment point</translation>
    </message>
    <message>
        <source>, největší chyba %1 % rozpětí</source>
        <translation>, largest error %1 % of span</translation>
    </message>
    <message>
        <source>např. 0,01</source>
        <translation>e.g. 0.01</translation>
    </message>
    <message>
        <source>např. 0,0002</source>
        <translation>e.g. 0.0002</translation>
    </message>
    <message>
        <source>žádné</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Kalibrační &amp;list etalonu (číslo)</source>
        <translation>Reference &amp;certificate (number)</translation>
    </message>
    <message>
        <source>Kalibrační list &amp;vydal</source>
        <translation>Certificate &amp;issued by</translation>
    </message>
    <message>
        <source>&amp;Nejistota etalonu [% z hodnoty]</source>
        <translation>Reference &amp;uncertainty [% of reading]</translation>
    </message>
    <message>
        <source>Nejistota etalonu, &amp;absolutní [V, mA]</source>
        <translation>Reference uncertainty, &amp;absolute [V, mA]</translation>
    </message>
    <message>
        <source>Koeficient rozšíření k &amp;etalonu</source>
        <translation>Coverage factor k &amp;of the reference</translation>
    </message>
    <message>
        <source>Zá&amp;kazník</source>
        <translation>Cus&amp;tomer</translation>
    </message>
    <message>
        <source>Odc&amp;hylky od metody</source>
        <translation>De&amp;viations from the method</translation>
    </message>
    <message>
        <source>&amp;Relativní vlhkost [%]</source>
        <translation>&amp;Relative humidity [%]</translation>
    </message>
    <message>
        <source>Protokol ještě potřebuje: %1.</source>
        <translation>The certificate still needs: %1.</translation>
    </message>
    <message>
        <source>Neplatná hodnota: %1.</source>
        <translation>Invalid value: %1.</translation>
    </message>
    <message>
        <source>Platnost kalibrace etalonu vypršela %1. Etalon je třeba znovu zkalibrovat; výsledek nebude ověřen.</source>
        <translation>The reference&apos;s calibration expired on %1. The reference must be calibrated again; the result will not be verified.</translation>
    </message>
    <message>
        <source>přijetí s ochranným pásmem w = U</source>
        <translation>guarded acceptance, w = U</translation>
    </message>
    <message>
        <source>jednoduché přijetí</source>
        <translation>simple acceptance</translation>
    </message>
    <message>
        <source>%1; tolerance ± %2 % rozpětí, %3</source>
        <translation>%1; tolerance ± %2 % of span, %3</translation>
    </message>
    <message>
        <source> Protokol nelze vydat: chybí nebo je neplatné pole.</source>
        <translation> The certificate cannot be issued: a field is missing or invalid.</translation>
    </message>
    <message>
        <source>%1 (v nastavení)</source>
        <translation>%1 (in the settings)</translation>
    </message>
    <message>
        <source> Zápis do deníku kalibrací selhal: %1</source>
        <translation> Writing the calibration journal failed: %1</translation>
    </message>
    <message>
        <source> Protokol uložen, jeho otisk nelze zapsat do deníku: %1</source>
        <translation> Certificate saved; its hash cannot be written to the journal: %1</translation>
    </message>
</context>
<context>
    <name>TConfigDialog</name>
    <message>
        <source>Zapsat</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>Přečíst</source>
        <translation>Read</translation>
    </message>
</context>
<context>
    <name>TDevicePicker</name>
    <message>
        <source> Zapište do něj ručně místo názvu uzel zařízení %1.</source>
        <translation> Write the device node %1 into it by hand instead of the name.</translation>
    </message>
    <message>
        <source>Zařízení nemá cestu, kterou by šlo zapsat do souboru %1.</source>
        <translation>The device has no path that could be written to the file %1.</translation>
    </message>
    <message>
        <source>Název zařízení %1 obsahuje konec řádku, proto jej nelze zapsat do souboru %2, kde každý řádek nese jedno přiřazení.</source>
        <translation>The device name %1 holds a line break, so it cannot be written to the file %2, where each line holds one binding.</translation>
    </message>
    <message>
        <source>Název zařízení %1 začíná nebo končí mezerou či tabulátorem, které soubor %2 nezachová.</source>
        <translation>The device name %1 begins or ends with a blank or tab, which the file %2 does not keep.</translation>
    </message>
    <message>
        <source>Klíč %1 nelze zapsat do souboru %2.</source>
        <translation>The key %1 cannot be written to the file %2.</translation>
    </message>
    <message>
        <source>%1 není obyčejný soubor do %2 KiB; přiřazení do něj nelze zapsat.</source>
        <translation>%1 is not a regular file of up to %2 KiB; no binding can be written to it.</translation>
    </message>
    <message>
        <source>Soubor %1 nelze zapsat.</source>
        <translation>The file %1 cannot be written.</translation>
    </message>
    <message>
        <source> Výběr sériového zařízení pro %1</source>
        <translation> Serial device for %1</translation>
    </message>
    <message>
        <source>%1 nyní používá: %2
Zápis do: %3</source>
        <translation>%1 now uses: %2
Written to: %3</translation>
    </message>
    <message>
        <source>(žádné zařízení)</source>
        <translation>(no device)</translation>
    </message>
    <message>
        <source>Sériová zařízení v systému</source>
        <translation>Serial devices in the system</translation>
    </message>
    <message>
        <source>Zařízení</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Výrobce</source>
        <translation>Maker</translation>
    </message>
    <message>
        <source>Sériové číslo</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Uzel</source>
        <translation>Node</translation>
    </message>
    <message>
        <source>Přístup</source>
        <translation>Access</translation>
    </message>
    <message>
        <source>Obnovit</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Přiřadit</source>
        <translation>Bind</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Žádné sériové zařízení nenalezeno.</source>
        <translation>No serial device found.</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source> KV-230/232/430/432  (v.%1)  -  nastavení modulu</source>
        <translation> KV-230/232/430/432  (v.%1)  -  module setup</translation>
    </message>
    <message>
        <source>&amp;Připojení</source>
        <translation>&amp;Connection</translation>
    </message>
    <message>
        <source>&amp;Nastavení</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>Adresa, rychlost</source>
        <translation>Address, speed</translation>
    </message>
    <message>
        <source>Analogové vstupy</source>
        <translation>Analog inputs</translation>
    </message>
    <message>
        <source>Digitální vstupy/výstupy</source>
        <translation>Digital inputs/outputs</translation>
    </message>
    <message>
        <source>Kalibrace vstupů</source>
        <translation>Input calibration</translation>
    </message>
    <message>
        <source>&amp;Okamžité hodnoty</source>
        <translation>&amp;Live values</translation>
    </message>
    <message>
        <source>Digitální vstupy</source>
        <translation>Digital inputs</translation>
    </message>
    <message>
        <source>Digitální výstupy</source>
        <translation>Digital outputs</translation>
    </message>
    <message>
        <source>Status registr</source>
        <translation>Status register</translation>
    </message>
    <message>
        <source>&amp;Konec</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Nápověda</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>O programu</source>
        <translation>About</translation>
    </message>
    <message>
        <source> Modul</source>
        <translation> Module</translation>
    </message>
    <message>
        <source> Adresa</source>
        <translation> Address</translation>
    </message>
    <message>
        <source> Rychlost</source>
        <translation> Speed</translation>
    </message>
    <message>
        <source> Modul často neodpovídá</source>
        <translation> Module often silent</translation>
    </message>
    <message>
        <source>Modul opakovaně neodpovídá – viz Připojení, Diagnostika linky…</source>
        <translation>The module repeatedly does not answer – see Connection, Link diagnostics…</translation>
    </message>
    <message>
        <source> Nelze vytvořit datové struktury programu</source>
        <translation> Cannot create the program&apos;s data structures</translation>
    </message>
    <message>
        <source> Modul  </source>
        <translation> Module  </translation>
    </message>
    <message>
        <source> Adresa  </source>
        <translation> Address  </translation>
    </message>
    <message>
        <source> Rychlost  </source>
        <translation> Speed  </translation>
    </message>
</context>
<context>
    <name>TForm11</name>
    <message>
        <source>Okamžité hodnoty digitálních vstupů</source>
        <translation>Live values of digital inputs</translation>
    </message>
</context>
<context>
    <name>TForm12</name>
    <message>
        <source>Nastavení komunikační adresy a rychlosti</source>
        <translation>Bus address and speed settings</translation>
    </message>
    <message>
        <source>Adresa modulu  (0-255)</source>
        <translation>Module address  (0-255)</translation>
    </message>
    <message>
        <source>Komunikační rychlost</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source> Adresa modulu musí být v rozsahu 0-255.</source>
        <translation> The module address must be 0-255.</translation>
    </message>
    <message>
        <source> Komunikační rychlost musí být v rozsahu 600Bd-115200Bd.</source>
        <translation> The baud rate must be 600Bd-115200Bd.</translation>
    </message>
</context>
<context>
    <name>TForm13</name>
    <message>
        <source>Nastavení analogových vstupů</source>
        <translation>Analog input settings</translation>
    </message>
    <message>
        <source>Rozsah</source>
        <translation>Range</translation>
    </message>
</context>
<context>
    <name>TForm14</name>
    <message>
        <source> Negace DIN </source>
        <translation> DIN negation </translation>
    </message>
    <message>
        <source>Negace DOUT </source>
        <translation>DOUT negation </translation>
    </message>
    <message>
        <source> Počáteční stav DOUT </source>
        <translation> DOUT power-on state </translation>
    </message>
    <message>
        <source>Nastavení digitálních vstupů/výstupů</source>
        <translation>Digital input/output settings</translation>
    </message>
</context>
<context>
    <name>TForm15</name>
    <message>
        <source>Status registr</source>
        <translation>Status register</translation>
    </message>
    <message>
        <source>Vynulovat</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>Okamžité hodnoty analogových vstupů</source>
        <translation>Live values of analog inputs</translation>
    </message>
    <message>
        <source>Hodnota</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Trend…</source>
        <translation>Trend…</translation>
    </message>
</context>
<context>
    <name>TForm6</name>
    <message>
        <source>Kalibrace vstupů</source>
        <translation>Input calibration</translation>
    </message>
    <message>
        <source>Kalibrovaný vstup</source>
        <translation>Calibrated input</translation>
    </message>
    <message>
        <source>Kalibrovaný rozsah</source>
        <translation>Calibrated range</translation>
    </message>
    <message>
        <source>Zadaná hodnota [V]</source>
        <translation>Applied value [V]</translation>
    </message>
    <message>
        <source>Okamžitá hodnota</source>
        <translation>Live value</translation>
    </message>
    <message>
        <source>Kalibrace</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>Potvrzení</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Pokyn</source>
        <translation>Instruction</translation>
    </message>
    <message>
        <source>Protokol…</source>
        <translation>Certificate…</translation>
    </message>
    <message>
        <source> Zápis do deníku kalibrací selhal: %1</source>
        <translation> Writing the calibration journal failed: %1</translation>
    </message>
    <message>
        <source>Z&amp;měřit</source>
        <translation>&amp;Measure</translation>
    </message>
    <message>
        <source>Přeskočit &amp;bod</source>
        <translation>S&amp;kip point</translation>
    </message>
    <message>
        <source> Probíhá měření kontrolního bodu.</source>
        <translation> Measuring the test point.</translation>
    </message>
    <message>
        <source> Deník kalibrací je porušen na řádku %1, ověř ho příkazem kvctl journal verify.</source>
        <translation> The calibration journal is broken at line %1; check it with kvctl journal verify.</translation>
    </message>
</context>
<context>
    <name>TForm9</name>
    <message>
        <source>Zápis na digitální výstupy</source>
        <translation>Write to digital outputs</translation>
    </message>
    <message>
        <source>Zapsat</source>
        <translation>Write</translation>
    </message>
</context>
<context>
    <name>TFormOProgramu</name>
    <message>
        <source> O programu</source>
        <translation> About</translation>
    </message>
    <message>
        <source>Verze  </source>
        <translation>Version  </translation>
    </message>
    <message>
        <source>Konfigurační a servisní program modulů KV-230/232/430/432.</source>
        <translation>Setup and service program for the KV-230/232/430/432 modules.</translation>
    </message>
    <message>
        <source>Šíření a úpravy programu podléhají souhlasu výrobce.</source>
        <translation>Distributing or changing the program needs the maker&apos;s consent.</translation>
    </message>
</context>
<context>
    <name>TFormPripojeni</name>
    <message>
        <source>Připojení modulu dosud neinicializováno</source>
        <translation>Module link not initialised yet</translation>
    </message>
    <message>
        <source>sudá</source>
        <translation>even</translation>
    </message>
    <message>
        <source>lichá</source>
        <translation>odd</translation>
    </message>
    <message>
        <source>žádná</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Číslo portu COMx</source>
        <translation>COMx port number</translation>
    </message>
    <message>
        <source>Bázová adresa ISX-310</source>
        <translation>ISX-310 base address</translation>
    </message>
    <message>
        <source>IP adresa</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>UDP port</source>
        <translation>UDP port</translation>
    </message>
    <message>
        <source>UDP timeout</source>
        <translation>UDP timeout</translation>
    </message>
    <message>
        <source>Parita</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Řadič EUART</source>
        <translation>EUART controller</translation>
    </message>
    <message>
        <source>Chyba inicializace připojení - </source>
        <translation>Link initialisation error - </translation>
    </message>
    <message>
        <source>V pořádku</source>
        <translation>OK</translation>
    </message>
    <message>
        <source> Připojení modulu</source>
        <translation> Module connection</translation>
    </message>
    <message>
        <source>Komunikační rozhraní</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>Adresa připojeného modulu</source>
        <translation>Address of the module</translation>
    </message>
    <message>
        <source>Komunikační rychlost</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>Status připojení</source>
        <translation>Link status</translation>
    </message>
    <message>
        <source>Inicializace připojení</source>
        <translation>Start the link</translation>
    </message>
    <message>
        <source>Zařízení…</source>
        <translation>Device…</translation>
    </message>
    <message>
        <source>Vybrat sériové zařízení pro toto rozhraní</source>
        <translation>Choose the serial device for this interface</translation>
    </message>
    <message>
        <source>Diagnostika linky…</source>
        <translation>Link diagnostics…</translation>
    </message>
    <message>
        <source>Vyhledat moduly…</source>
        <translation>Search for modules…</translation>
    </message>
    <message>
        <source>Neznámý typ rozhraní</source>
        <translation>Unknown interface kind</translation>
    </message>
    <message>
        <source>Probíhá inicializace připojení</source>
        <translation>Starting the link</translation>
    </message>
    <message>
        <source>Připojení úspěšně inicializováno. Připojen modul   </source>
        <translation>Link started. Connected module   </translation>
    </message>
    <message>
        <source>Neplatná IP adresa</source>
        <translation>Invalid IP address</translation>
    </message>
    <message>
        <source>Neplatný UDP port</source>
        <translation>Invalid UDP port</translation>
    </message>
    <message>
        <source>Neplatný UDP timeout</source>
        <translation>Invalid UDP timeout</translation>
    </message>
</context>
<context>
    <name>TLinkDiagnostics</name>
    <message>
        <source>Rámec je zde jedna zpráva tak, jak ji program předává ovladači rozhraní (→ dotaz: adresa, příkaz, parametr, status, D1–D4) a jak ji od něj dostává (← odpověď: status, D1–D4). Bajty na vedení (Vexlink-2, Modbus RTU, UDP) i opakované pokusy skládá ovladač. Počty platí od posledního připojení.</source>
        <translation>A frame here is one message as the program hands it to the interface driver (→ request: address, command, parameter, status, D1–D4) and gets it back (← reply: status, D1–D4). The driver makes the bytes on the line (Vexlink-2, Modbus RTU, UDP) and any retries. The counts hold since the last connection.</translation>
    </message>
    <message>
        <source>, chyba %1: %2</source>
        <translation>, error %1: %2</translation>
    </message>
    <message>
        <source> Diagnostika linky</source>
        <translation> Link diagnostics</translation>
    </message>
    <message>
        <source>Výměny (dotaz a odpověď)</source>
        <translation>Exchanges (request and reply)</translation>
    </message>
    <message>
        <source>Modul neodpověděl (timeout)</source>
        <translation>Module did not answer (timeout)</translation>
    </message>
    <message>
        <source>Chyby kontrolního součtu</source>
        <translation>Checksum errors</translation>
    </message>
    <message>
        <source>Odmítnuté dotazy</source>
        <translation>Refused requests</translation>
    </message>
    <message>
        <source>Jiné chyby</source>
        <translation>Other errors</translation>
    </message>
    <message>
        <source>Průměrná doba odpovědi</source>
        <translation>Mean reply time</translation>
    </message>
    <message>
        <source>Nejdelší doba odpovědi</source>
        <translation>Longest reply time</translation>
    </message>
    <message>
        <source>Posledních %1 rámců</source>
        <translation>Last %1 frames</translation>
    </message>
    <message>
        <source>Kopírovat</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source> Modul opakovaně neodpovídá (%1 z posledních %2 výměn): zkontrolujte adresu, rychlost a vedení.</source>
        <translation> The module repeatedly does not answer (%1 of the last %2 exchanges): check the address, speed and line.</translation>
    </message>
    <message>
        <source>Výměny</source>
        <translation>Exchanges</translation>
    </message>
    <message>
        <source>Timeouty</source>
        <translation>Timeouts</translation>
    </message>
</context>
<context>
    <name>TSimulatorPanel</name>
    <message>
        <source>Simulovaný modul</source>
        <translation>Simulated module</translation>
    </message>
    <message>
        <source>Přiložená hodnota AIN%1</source>
        <translation>Value applied to AIN%1</translation>
    </message>
    <message>
        <source>Zkratovat</source>
        <translation>Short</translation>
    </message>
    <message>
        <source>Zkratovat AIN%1</source>
        <translation>Short AIN%1</translation>
    </message>
    <message>
        <source>Přiložit</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Přiložit na AIN%1</source>
        <translation>Apply to AIN%1</translation>
    </message>
    <message>
        <source>Simulátor neodpověděl včas.</source>
        <translation>The simulator did not answer in time.</translation>
    </message>
    <message>
        <source>Simulátor na %1 patří jinému uživateli.</source>
        <translation>The simulator at %1 belongs to another user.</translation>
    </message>
    <message>
        <source>Simulátor neodpovídá na %1 (%2). Spusťte kvsim s --control, jako scripts/run.sh.</source>
        <translation>No simulator answers at %1 (%2). Start kvsim with --control, as scripts/run.sh does.</translation>
    </message>
    <message>
        <source>Zadejte hodnotu a stiskněte Přiložit, nebo vstup zkratujte.</source>
        <translation>Enter a value and press Apply, or short the input.</translation>
    </message>
    <message>
        <source>Hodnota AIN%1 musí být číslo od -1000 do 1000, například %2.</source>
        <translation>The value of AIN%1 must be a number from -1000 to 1000, for example %2.</translation>
    </message>
    <message>
        <source>Na vstupu AIN%1 je nyní %2 %3.</source>
        <translation>AIN%1 now has %2 %3.</translation>
    </message>
    <message>
        <source>Simulátor hodnotu odmítl: %1</source>
        <translation>The simulator refused the value: %1</translation>
    </message>
</context>
<context>
    <name>TTrendWindow</name>
    <message>
        <source>Pozastavit</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Pokračovat</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Záznam do CSV…</source>
        <translation>Log to CSV…</translation>
    </message>
    <message>
        <source>Ukončit záznam</source>
        <translation>Stop logging</translation>
    </message>
    <message>
        <source>Trend analogových vstupů</source>
        <translation>Analog input trend</translation>
    </message>
    <message>
        <source>Záznam do CSV</source>
        <translation>Log to CSV</translation>
    </message>
    <message>
        <source>Časová osa</source>
        <translation>Time axis</translation>
    </message>
    <message>
        <source>Čas</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Zápis do %1 selhal: %2</source>
        <translation>Writing %1 failed: %2</translation>
    </message>
    <message>
        <source>Záznam do %1: %2 řádků</source>
        <translation>Logging to %1: %2 lines</translation>
    </message>
    <message>
        <source>Záznam do %1 ukončen: %2 řádků</source>
        <translation>Logging to %1 ended: %2 lines</translation>
    </message>
    <message>
        <source>Záznam do CSV neběží.</source>
        <translation>Not logging to CSV.</translation>
    </message>
</context>
<context>
    <name>TestPointRun</name>
    <message>
        <source>Před kalibrací: přilož na vstup %1 (%2 % rozsahu) a stiskni tlačítko Změřit.</source>
        <translation>As found: apply %1 (%2 % of the range) to the input and press Measure.</translation>
    </message>
    <message>
        <source>Po kalibraci: přilož na vstup %1 (%2 % rozsahu) a stiskni tlačítko Změřit.</source>
        <translation>As left: apply %1 (%2 % of the range) to the input and press Measure.</translation>
    </message>
    <message>
        <source>Konec kontrolních bodů.</source>
        <translation>End of the test points.</translation>
    </message>
</context>
<context>
    <name>WordExchange</name>
    <message>
        <source> Data zapsána</source>
        <translation> Data written</translation>
    </message>
</context>
<context>
    <name>kvctl</name>
    <message>
        <source>Kalibrace vstupu AIN</source>
        <translation>Calibration of input AIN</translation>
    </message>
    <message>
        <source>Zkratuj vstup a stiskni Enter. </source>
        <translation>Short the input and press Enter. </translation>
    </message>
    <message>
        <source>Připoj na vstup proud 80-100% rozsahu a zadej hodnotu proudu [mA]: </source>
        <translation>Apply 80-100% of the range in current and enter the current [mA]: </translation>
    </message>
    <message>
        <source>Připoj na vstup napětí 80-100% rozsahu a zadej hodnotu napětí [V]: </source>
        <translation>Apply 80-100% of the range in volts and enter the voltage [V]: </translation>
    </message>
    <message>
        <source>Vstup zkalibrován.</source>
        <translation>Input calibrated.</translation>
    </message>
    <message>
        <source>Chyba zápisu dat.</source>
        <translation>Data write error.</translation>
    </message>
    <message>
        <source>Data zapsána</source>
        <translation>Data written</translation>
    </message>
    <message>
        <source>Přilož na vstup %1 a stiskni Enter. </source>
        <translation>Apply %1 to the input and press Enter. </translation>
    </message>
    <message>
        <source>řádek</source>
        <translation>line</translation>
    </message>
    <message>
        <source>Deník nelze číst.</source>
        <translation>The journal cannot be read.</translation>
    </message>
    <message>
        <source>není zřetězený řádek deníku</source>
        <translation>not a chained line of the journal</translation>
    </message>
    <message>
        <source>chybí všechny řádky, které počítadlo zaznamenalo</source>
        <translation>every line the counter recorded is missing</translation>
    </message>
    <message>
        <source>změněn, nebo za ním chybí řádky</source>
        <translation>changed, or lines after it removed</translation>
    </message>
    <message>
        <source>pořadí změněno, má následovat za řádkem</source>
        <translation>out of order, it should follow line</translation>
    </message>
    <message>
        <source>přidán až po posledním zápisu programu (počítadlo ho nezná)</source>
        <translation>added after the program&apos;s last entry (the counter does not know it)</translation>
    </message>
    <message>
        <source>řádků</source>
        <translation>lines</translation>
    </message>
    <message>
        <source>ve starém formátu CSV, nezřetězených</source>
        <translation>in the earlier CSV format, not chained</translation>
    </message>
    <message>
        <source>konec ověřen podle počítadla</source>
        <translation>end checked against the counter</translation>
    </message>
    <message>
        <source>konec nelze ověřit: počítadlo ho nezaznamenává</source>
        <translation>end not checked: the counter does not record it</translation>
    </message>
    <message>
        <source>Řetěz deníku je neporušen.</source>
        <translation>The journal&apos;s chain is intact.</translation>
    </message>
    <message>
        <source>chyba před kalibrací v % rozpětí</source>
        <translation>as-found error in % of span</translation>
    </message>
    <message>
        <source>číslo</source>
        <translation>number</translation>
    </message>
    <message>
        <source>čas</source>
        <translation>time</translation>
    </message>
    <message>
        <source>výrok</source>
        <translation>verdict</translation>
    </message>
    <message>
        <source>nahrazuje</source>
        <translation>replaces</translation>
    </message>
    <message>
        <source>Deník nemá kalibraci s označením</source>
        <translation>The journal has no calibration of the tag</translation>
    </message>
</context>
</TS>
