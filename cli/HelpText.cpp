/*
 * Keeps the help text of the program and its subcommands, and answers the two questions each
 * command line raises first: whether help is wanted and whether the options belong to the command.
 * CheckOptions prints a text or passes a wrong option to UsageError, which points the user back to
 * the help. The subcommand's name links them: it is the key of the text, part of the messages and
 * part of the suggested command. Help goes to standard output and ends in success, while usage
 * errors go to standard error with their own exit code.
 */
#include "Commands.h"

#include "Connection.h"
#include "ExitCode.h"

#include <iostream>
#include <map>

namespace {

// Built once at start-up from raw literals, with the kind names and the highest kind code put in
// between, so these follow the table of kinds. With eight kinds the range would read 0..7. The
// line break right after the opening of the first literal is part of the text and makes the blank
// line between a subcommand's help and this block. Where a list of kinds stands in parentheses,
// the opening one ends one literal and the closing one begins the next; both are text, and
// removing either unbalances the printed line.
const std::string ConnectionHelp = R"(
Connection options (each defaults to the [Připojení] settings of Ostracfg.ini):
  --kind KIND        )" + KindNames(TKindParameter::None) +
                                   ", 0.." + std::to_string(InterfaceKindCount - 1) +
                                   R"( or the settings text ("Modbus COMx")
  --port N           COM port number ()" + KindNames(TKindParameter::ComPort) +
                                   R"()
  --speed BD         600 .. 115200 (230400, 460800 where the line has them)
  --parity P         even, odd or none ()" + KindNames(TKindParameter::Parity) +
                                   R"()
  --ip ADDRESS       the LAN converter's IP address
  --udp-port N       its UDP port
  --address N        bus address of the module, 0..255
  --timeout MS       reply timeout (500 ms, 1000 ms at 600 and 1200 Bd; the UDP timeout for lan)
)";

// The map is a static inside the function, so it is built at the first call and not at start-up.
// By then ConnectionHelp, which the entries append, has been initialised, provided that nothing
// asks for a help text before main runs. The keys must equal the names that commands pass to
// CheckOptions and UsageError, and the empty key is the program's own help.
const std::map<std::string, std::string> &Texts()
{
    // Each entry ends with the connection options except journal, which works on files and lists
    // none in its usage. Apart from that shared block the texts are fixed prose: ranges, defaults
    // and exit codes are repeated here by hand. A change in a command, such as the 0..255 limit of
    // the clone list or a new value in ExitCode.h, has to be carried over to the matching entry
    // and, for exit codes, to the summary under the empty key. A raw literal ends at the first
    // closing parenthesis followed directly by a double quote, so that pair cannot appear inside a
    // text.
    static const std::map<std::string, std::string> texts{
        {"", std::string(R"(Usage: kvctl SUBCOMMAND [OPTIONS]

Talks to a KV-230, KV-232, KV-430 or KV-432 module through the drivers of Ostracfg.

Subcommands:
  identify            the module's type and version
  scan                find modules at unknown addresses and speeds
  config get FILE     save the module's settings of block 0 to FILE
  config set FILE     write the settings of FILE that differ, each verified
  config diff FILE    show where the module differs from FILE
  config clone FILE --to LIST   apply FILE to many modules, each keeping its address
  read analog|digital|status    one reading or a stream
  write outputs WORD  set the 32 digital outputs
  calibrate           two-point calibration of one analog input
  journal verify      check that no line of the calibration journal was changed or removed
  journal history     a module tag's calibrations over time

"kvctl SUBCOMMAND --help" describes each one. Where a FILE is taken, - is standard input
(set, diff, clone) or standard output (get, --csv).

Exit status: 0 success, 1 a file refused or not written, a bad measurement, or a journal whose
chain is broken, 2 usage error, 3 link error (the driver's code and text on standard error),
4 a byte read back different, 5 no module answered (driver code 4, wherever it comes), 6 a
calibration not verified, 7 a calibration result that is conditional. config diff exits as
diff(1): 0 the same, 1 different, 2 trouble.
)") + ConnectionHelp},
        {"identify", std::string(R"(Usage: kvctl identify [--json] [CONNECTION OPTIONS]

Asks the module at --address for its type name and version and prints them: as text
("KV-430   v.1.05"), or with --json as an object with name, model, version, address, speed
and interface.
)") + ConnectionHelp},
        {"scan", std::string(R"(Usage: kvctl scan [--addresses LIST] [--speeds LIST | --all-speeds] [--first]
                  [--json] [--answer-time MS] [CONNECTION OPTIONS]

Asks every address at every speed for the module's identity and lists the modules that answer.
  --addresses LIST   e.g. 1-32,100 (default 0-255)
  --speeds LIST      Bd, tried in the order given (default those of the search window, the
                     commonest first: 9600, 19200, 115200, 57600, 38400, 4800, 2400; the LAN
                     converter's bus runs at its own speed, so lan tries only --speed)
  --all-speeds       the nine speeds of the connection dialog, 1200 and 600 Bd included
  --first            stop at the first module
  --answer-time MS   how long a module may take to begin its answer (default 20)
  --json             the results as a JSON array
Each address waits the time its request and reply take on the wire at that speed plus the
answer time, with one attempt, not the connection's timeout. An address found is not asked
again at the other speeds. A progress bar runs on standard error when it is a terminal,
otherwise a line as each speed begins. Exit status 5 when no module answered.
)") + ConnectionHelp},
        {"config", std::string(R"(Usage: kvctl config get FILE [--json]
       kvctl config set FILE [--dry-run] [--force]
       kvctl config diff FILE
       kvctl config clone FILE --to LIST [--dry-run] [--force]

The settings of block 0 that the configuration dialogs edit (address, speed code, input ranges,
digital masks) as an INI file with the module's identity and the date:
  get     reads them all and writes FILE (- standard output), each code with a comment
          naming it ("BaudCode=4 ; 9600 Bd"); --json writes one JSON object instead, for
          scripts, its keys in snake_case (set does not read it back)
  set     writes only the bytes that differ, each read back; a file of another model is
          refused unless --force; --dry-run prints what it would write
  diff    prints each field where the module differs from FILE (nothing when they agree);
          exits 0 when they agree, 1 when they differ, 2 on trouble, as diff(1)
  clone   applies FILE to every address of LIST (e.g. 1,2,5-9), each module keeping its own
          bus address, and reports per module
Every byte value 0..255 is kept as the module holds it. A FILE is taken only whole: at most
64 KiB, every key once, bytes in decimal (a comment may follow after ;), masks as 0x and
eight hexadecimal digits, and the end marker [End]; otherwise nothing is sent and the line at
fault is named. - reads standard input.
)") + ConnectionHelp},
        {"read", std::string(R"(Usage: kvctl read analog|digital|status [--every MS] [--count N] [--csv FILE]
                  [--json] [--clear] [CONNECTION OPTIONS]

One reading, or one every MS milliseconds (0 = as fast as the link goes) until N readings or
Ctrl-C. Values are shown as in the live windows: analog inputs with five significant digits in
V or mA, digital inputs and the status register as a word and the bits set. Each line is
written as it is taken, so a pipe gets it at once and a killed kvctl loses no line shown.
  --csv FILE   also write each reading to FILE (- standard output, in place of the lines
               shown), as the trend log does: "Čas" in ISO 8601 local time with the offset
               from UTC, one column per input with its unit in the header ("AIN0 [V]"), plain
               numbers with a decimal point; digital inputs and status bits as 0 or 1, one
               column each. A reading that fails leaves a row with its time and empty cells.
               When the file cannot take a line (disk full), it is cut back to its last whole
               line, kvctl says so once and goes on without it, and exits with 1.
  --json       one JSON object per line in place of the lines shown, with "time" and the
               values; a failed reading gives "error" and "text"
  --clear      (status) clear the status register first
A failed reading ends the stream with its exit status (5 when the module did not answer).
)") + ConnectionHelp},
        {"write", std::string(R"(Usage: kvctl write outputs WORD [CONNECTION OPTIONS]

Sets the 32 digital outputs: WORD is hexadecimal (0x00000201) or a list of the outputs to
switch on (0,9 or 0-3,31); every other output is switched off.
)") + ConnectionHelp},
        {"calibrate",
         std::string(R"(Usage: kvctl calibrate --input N --range CODE [--applied VALUE --yes] [--save FILE]
                  [--certificate FILE [--replace] [CERTIFICATE FIELDS]] [CONNECTION OPTIONS]

The two-point calibration of input AIN N in range CODE (0 "0 - 10V", 1 "0 - 5V", 2 "0 - 2V",
3 "0 - 1V", 4 "0 - 20mA"; current-only modules always use 4): the range is written, then the
input is read shorted (zero) and with 80-100 % of the range applied (span), and the computed
record is written and verified. On a terminal kvctl asks for the shorting and the applied
value; --applied VALUE (V, or mA on range 4) with --yes runs without questions. --save FILE
keeps the record and the verified bytes (- standard output).

Every calibration that wrote its record gets a line with a new certificate number in the
calibration journal (see "kvctl journal --help"); a number is printed only once its line is
on the disk. --points LIST (% of span, e.g. "0;25;50;75;100") measures the same points before
the record is written (as found) and after it (as left), each the mean of --samples readings (5),
asking on a terminal for each value. --certificate FILE also reads five times at the applied value once the
record is verified and writes the certificate PDF (2, before anything is done, when FILE
exists and --replace is not given): each result with its
uncertainty U (k = 2) and its verdict under the decision rule, one uncertainty budget. Exit
status 1 when a result fails, 7 when one is conditional, 6 when nothing is verified (no valid
reference with its uncertainty). A field the certificate needs and lacks is named before
anything is written. The fields (also keys of --certificate-fields; those fixed for the station
also from "Kalibrační protokol" in Ostracfg.ini):
  --laboratory, --laboratory-address TEXT   the issuing laboratory ("Laboratoř", "Adresa laboratoře")
  --place TEXT                 the place of calibration ("Místo kalibrace")
  --authorised, --authorised-role TEXT      who authorises, and the role ("Schválil", "Funkce schvalujícího")
  --tolerance PERCENT          of span ("Tolerance", default 0.1)
  --decision-rule simple|guarded            ILAC-G8 acceptance, guard band 0 or U ("Rozhodovací pravidlo")
  --points LIST, --samples N   the test points and readings per point ("Kontrolní body", "Počet čtení")
  --temperature-coefficient PERCENT         of span per °C from 23 °C ("Teplotní součinitel")
  --technician NAME            who calibrated
  --customer TEXT              for whom
  --tag TEXT                   the module's tag or serial number (default: the settings' tag
                               of the address)
  --deviations TEXT            deviations from the method (default none)
  --ambient CELSIUS, --humidity PERCENT     the conditions, as numbers
  --reference NAME             the reference instrument that applied the value; with it
  --reference-serial, --reference-certificate, --reference-issuer TEXT
  --reference-due YYYY-MM-DD   the date its own calibration expires
  --reference-uncertainty-percent P, --reference-uncertainty-absolute A, --reference-k K
                               its uncertainty: P % of reading + A (V or mA) at k = K (2)
  --certificate-fields FILE    the same fields as keys of a [certificate] section
                               (technician=...); an option given wins
  --replace                    overwrite an existing certificate FILE
)") + ConnectionHelp},
        {"journal", std::string(R"(Usage: kvctl journal verify [--folder DIR]
       kvctl journal history --tag TAG [--plot FILE.png] [--folder DIR]

The calibration journal Ostracfg-kalibrace.jsonl and its counter Ostracfg-kalibrace.cislo lie
in $XDG_DATA_HOME/Ostracfg (~/.local/share/Ostracfg), or in the folder "Kalibrace"/"Složka"
of the settings file names for a station several users share (else the folder of
"Kalibrace"/"Deník"); "Kalibrace"/"Stanice" puts a station prefix before every number
("OVA1-20270103-0007"). The journals Ostracfg-kalibrace.csv of earlier versions beside the
program, in ~/.config/Ostracfg and where "Deník" points are taken over before the next
number: their lines are copied as they are, they stay where they are, and numbering goes on
after the highest number of any of them. Each line is a JSON object that carries the SHA-256
of the line before it ("format":2,"prev":...).
  verify    checks the chain from the first line to the end the counter recorded; exit
            status 0 when it holds, 1 naming the first bad line (changed, removed, reordered,
            added by hand) or when the journal cannot be read. Lines of the earlier CSV
            format before the first chained line are accepted and counted as not chained.
  history   the calibrations of the module tag TAG per input and range, oldest first, with
            the as-found error at each test point in % of span (the drift); --plot also
            draws it as a PNG. Exit status 1 when the journal has no calibration of TAG.
  --folder DIR   the journal in DIR instead (a copy, another station's folder)
)")},
    };
    // Returned by reference to avoid copying all the texts at each lookup. The map lives until the
    // program exits and is never changed, which keeps pointers into its strings valid.
    return texts;
}

} // namespace

// The pointer leads into the static map, so the caller may keep it but must not free it. An empty
// name is a known one and gives the general help; a null result means the name has no entry, and
// it has to be tested before printing when the name comes from the user.
const char *HelpText(const std::string &command)
{
    // Looks up with find because the map is constant and an unknown name is an ordinary answer
    // here. Indexing would not compile on a constant map, and at() would throw.
    const auto found = Texts().find(command);
    return found == Texts().end() ? nullptr : found->second.c_str();
}

// Returns the exit code so that a caller can report and leave in a single return statement. The
// message should come without the program's name, a final full stop or a line break, since these
// are not trimmed and the prefix and break are added here.
int UsageError(const std::string &command, const std::string &message)
{
    // The space belongs to the optional part, so both forms come out right. For config the second
    // line reads: Try "kvctl config --help". With an empty command it reads: Try "kvctl --help".
    std::cerr << "kvctl: " << message << "\nTry \"kvctl " << (command.empty() ? "" : command + " ")
              << "--help\".\n";
    return ExitCode::UsageError;
}

// Meant to be called before a command does anything else, as RunConfig does. It judges options by
// name only. Whether an option suits the chosen action, or has a usable value, is left to the
// command: --json passes for config as a whole, and RunConfig itself refuses it for set.
int CheckOptions(const std::string &command, const TArguments &arguments, const std::set<std::string> &taken)
{
    // Help is looked for first, so a command line that also holds an option the command does not
    // take still prints the help and ends with 0 instead of a usage error.
    if (arguments.Has("help")) {
        // The command must have an entry in Texts. HelpText gives null for other names, and a null
        // character pointer must not be sent to a stream.
        std::cout << HelpText(command);
        return ExitCode::Success;
    }
    // The caller's set is constant, so help is added to a copy. A caller therefore need not list
    // it, and one that starts from ConnectionOptions, which has it already, loses nothing, because
    // a set keeps one of each name.
    std::set<std::string> all = taken;
    all.insert("help");
    // A single option is named even when several do not belong. It comes without its dashes, which
    // the message adds: config given --first is told that option --first does not apply to config.
    if (const auto extra = OptionNotTaken(arguments, all))
        return UsageError(command, "option --" + *extra + " does not apply to " + command);
    // Lies outside the exit codes, all of which are 0 or more. Returning 0 here would look like a
    // finished --help, and the command would stop with success without having done its work.
    return -1;
}
