/*
 * Turns the command line into a KvsimOptions, or into a message that says what is wrong with it.
 * Parse walks the arguments once from left to right: Apply handles what concerns the whole
 * simulator, AddModule starts a module, and ApplyToModule changes the module started last, so the
 * order of the arguments matters. The first failure ends the parsing and leaves its message in the
 * caller's string. Checks that compare several options with each other wait until the last
 * argument has been read.
 */
#include "sim/KvsimOptions.h"

#include "sim/ControlSocket.h"
#include "sim/MemoryMap.h"
#include "sim/NumberText.h"

#include <algorithm>
#include <set>

namespace kvsim {

namespace {

// "v1,v2,..." with at least one value
std::optional<std::vector<double>> ParseReals(std::string_view text)
{
    std::vector<double> values;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a comma, substr takes everything that is left. The piece is parsed before the
        // test for the end, so a single value needs no comma, and "4,8" gives 4 and then 8.
        const auto value = ParseReal(text.substr(0, comma));
        if (!value)
            return std::nullopt;
        values.push_back(*value);
        if (comma == std::string_view::npos)
            return values;
        text.remove_prefix(comma + 1);
    }
}

// "left<separator>right"
std::optional<std::pair<std::string_view, std::string_view>> Split(std::string_view text, char separator)
{
    // Only the first separator counts: "0=1=2" split at '=' gives "0" and "1=2". Both halves are
    // views into text, so they must not outlive it.
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::pair{text.substr(0, at), text.substr(at + 1)};
}

// Holds the state of one parse: a position in the arguments, which Parse and Value both advance,
// and the options gathered so far. Neither is ever reset, so a Parser serves for a single call of
// Parse.
class Parser {
public:
    Parser(std::span<const std::string_view> arguments, std::string &error)
        : arguments_(arguments), error_(error)
    {
    }

    std::optional<KvsimOptions> Parse()
    {
        while (next_ < arguments_.size()) {
            std::string_view argument = arguments_[next_++];
            std::optional<std::string_view> inlineValue;
            // Only an argument that starts with "--" is split, at its first '=': "--ain=0=9.5"
            // becomes the option "--ain" with the value "0=9.5". In the form "--ain 0=9.5" Value
            // takes the second argument, so it does not come through here.
            if (const auto parts = Split(argument, '='); parts && argument.starts_with("--")) {
                argument = parts->first;
                inlineValue = parts->second;
            }
            // Whoever returned false has already written the message.
            if (!Apply(argument, inlineValue))
                return std::nullopt;
        }
        // The default module is added only after the loop. An option such as --ain without a
        // --module before it is therefore refused by LastModule and not applied to the default.
        if (options_.Modules.empty())
            options_.Modules.push_back({});
        std::set<std::uint8_t> addresses;
        for (const ModuleOptions &module : options_.Modules) {
            // insert reports false in second when the address is already in the set. Two modules
            // given without an address collide here too, as both keep the same default.
            if (!addresses.insert(module.Address).second)
                return Fail("two modules at bus address " + std::to_string(module.Address));
            // Tested after the loop, so the conflict is found whichever of the two options came
            // first.
            if (module.DigitalInputs && !module.InputPattern.empty())
                return Fail("--din and --din-pattern both set the input levels of one module");
        }
        // Waits for the end as well, since --transport may follow --link.
        if (options_.Link && options_.Kind == Transport::Udp)
            return Fail("--link needs a serial transport");
        return options_;
    }

private:
    // The counterpart of Error for Parse, whose result is an optional and not a bool.
    std::optional<KvsimOptions> Fail(const std::string &message)
    {
        error_ = message;
        return std::nullopt;
    }

    bool Error(const std::string &message)
    {
        error_ = message;
        return false;
    }

    // Finds the value of an option: the part after '=' if there was one, even when it is empty,
    // else the next argument, which is then used up. That argument is taken whatever it looks
    // like, so a value may itself begin with a dash.
    std::optional<std::string_view> Value(std::string_view option,
                                          std::optional<std::string_view> inlineValue)
    {
        if (inlineValue)
            return inlineValue;
        if (next_ < arguments_.size())
            return arguments_[next_++];
        error_ = std::string(option) + " needs a value";
        return std::nullopt;
    }

    // The pointer leads into the vector of modules and is good only until the next module is
    // added. Callers use it within the handling of one option.
    ModuleOptions *LastModule(std::string_view option)
    {
        if (options_.Modules.empty()) {
            error_ = std::string(option) + " applies to a module: give --module first";
            return nullptr;
        }
        return &options_.Modules.back();
    }

    // Carries out one option and returns false only with error_ set. Options without a value must
    // be dealt with before the call of Value, which would otherwise swallow the argument after
    // them.
    bool Apply(std::string_view option, std::optional<std::string_view> inlineValue)
    {
        if (option == "--help" || option == "-h") {
            // Only noted: parsing goes on, so a bad argument after --help still makes the whole
            // parse fail.
            options_.Help = true;
            return true;
        }
        if (option == "--wire-time") {
            options_.WireTime = true;
            return true;
        }
        if (option == "--show-outputs") {
            options_.ShowOutputs = true;
            return true;
        }
        if (option == "--control") {
            // Shares its field with --control-socket, so the later of the two on the command line
            // decides the path.
            options_.ControlSocket = DefaultControlSocket();
            return true;
        }
        if (option == "--speed-bound") {
            options_.SpeedBound = true;
            return true;
        }
        // From here on an option has to have a value. That includes names not known yet, which are
        // told apart only in ApplyToModule.
        const auto value = Value(option, inlineValue);
        if (!value)
            return false;
        const std::string text(*value);
        if (option == "--transport") {
            if (text == "vexlink2")
                options_.Kind = Transport::Vexlink2;
            else if (text == "modbus")
                options_.Kind = Transport::Modbus;
            else if (text == "udp")
                options_.Kind = Transport::Udp;
            else
                return Error("unknown transport '" + text + "'");
            return true;
        }
        if (option == "--link") {
            options_.Link = text;
            return true;
        }
        if (option == "--udp-host") {
            options_.UdpHost = text;
            return true;
        }
        if (option == "--udp-port") {
            const auto port = ParseInteger<std::uint16_t>(text, 0, 65535);
            // The 0 put in for a bad port is not used, since the false below ends the parse. A
            // port of 0 that was really given is valid and asks for any free one.
            options_.UdpPort = port.value_or(0);
            return port ? true : Error("bad UDP port '" + text + "'");
        }
        if (option == "--control-socket") {
            // Reached with an empty text by "--control-socket=", for instance.
            if (text.empty())
                return Error("--control-socket needs a path");
            options_.ControlSocket = text;
            return true;
        }
        if (option == "--memory") {
            options_.MemoryFile = text;
            return true;
        }
        if (option == "--fault") {
            // ParseFaultRule gets error_ itself to fill in, so no message is added here when it
            // fails.
            const auto rule = ParseFaultRule(text, error_);
            if (rule)
                options_.Faults.push_back(*rule);
            return rule.has_value();
        }
        if (option == "--wire-baud") {
            // Any whole number in this range will do, unlike the speed after '@' in --module,
            // which must be in the speed list.
            const auto baud = ParseInteger<unsigned>(text, 50, 4'000'000);
            options_.WireBaud = baud.value_or(0);
            return baud ? true : Error("bad speed '" + text + "'");
        }
        if (option == "--module")
            return AddModule(text);
        return ApplyToModule(option, text);
    }

    // Reads MODEL[:ADDRESS[@BAUD]]. "KV-430:5@9600" is cut at ':' into the model and "5@9600",
    // then at '@' into address 5 and speed 9600. The module is built in a local variable and added
    // only once the whole text has been accepted.
    bool AddModule(const std::string &text)
    {
        const auto parts = Split(text, ':');
        // Without a colon the whole text is the model, and address and speed keep their defaults.
        const auto model = ParseModuleModel(parts ? parts->first : std::string_view(text));
        if (!model)
            return Error("unknown module '" + text + "' (KV-230, KV-232, KV-430 or KV-432)");
        ModuleOptions module;
        module.Model = *model;
        if (parts) {
            // ADDRESS or ADDRESS@BAUD
            std::string_view where = parts->second;
            if (const auto at = where.find('@'); at != std::string_view::npos) {
                const auto baud = ParseInteger<unsigned>(where.substr(at + 1), 1, 10'000'000);
                // A speed that is not a number is given the same end position as one missing from
                // the table, so the single test below refuses both.
                const auto code = baud ? std::find(std::begin(MemoryMap::SpeedOfCode),
                                                   std::end(MemoryMap::SpeedOfCode), *baud)
                                       : std::end(MemoryMap::SpeedOfCode);
                if (code == std::end(MemoryMap::SpeedOfCode))
                    return Error("bad speed in '" + text + "' (600 .. 691200 Bd of the speed list)");
                // What is stored is the position of the speed in SpeedOfCode, not the speed
                // itself, so the order of that table matters.
                module.SpeedCode = static_cast<std::uint8_t>(code - std::begin(MemoryMap::SpeedOfCode));
                where = where.substr(0, at);
            }
            const auto address = ParseInteger<std::uint8_t>(where, 0, 255);
            if (!address)
                return Error("bad bus address in '" + text + "'");
            module.Address = *address;
        }
        options_.Modules.push_back(module);
        return true;
    }

    // Changes the module given last. Options with a value format of their own come first; those
    // left after them all start with "N=", an input number, and share the parsing of it.
    bool ApplyToModule(std::string_view option, const std::string &text)
    {
        // The name is checked before the module, so a misspelt option is called unknown even when
        // no module was given. A new option must be added here as well as below. One that is
        // listed here but has no branch of its own would run on to ParseSignal and be read as
        // noise.
        if (option != "--module-version" && option != "--ain" && option != "--ain-list" &&
            option != "--ain-ramp" && option != "--ain-noise" && option != "--ain-error" &&
            option != "--ain-drift" && option != "--din" && option != "--din-pattern" &&
            option != "--din-toggle" && option != "--status" && option != "--status-raise" &&
            option != "--faulty-cell" && option != "--memory-replies")
            return Error("unknown option '" + std::string(option) + "'");
        ModuleOptions *module = LastModule(option);
        if (module == nullptr)
            return false;
        // The limit follows the model: with 4 inputs the numbers 0 to 3 are accepted, with 8
        // inputs 0 to 7.
        const int inputs = InfoOf(module->Model).AnalogInputs;
        if (option == "--module-version") {
            // A shorter text passes, and it is stored as given, without padding.
            if (text.size() > 4)
                return Error("the version has at most four characters");
            module->Version = text;
            return true;
        }
        if (option == "--din" || option == "--status") {
            const auto bits = ParseInteger<std::uint32_t>(text, 0, 0xFFFFFFFF);
            if (!bits)
                return Error("bad bit word '" + text + "'");
            if (option == "--din")
                module->DigitalInputs = *bits;
            else
                module->StatusBits = *bits;
            return true;
        }
        if (option == "--din-pattern")
            return ApplyInputPattern(*module, text);
        // Each use adds an entry, so several sets of bits can run at different periods on one
        // module.
        if (option == "--din-toggle" || option == "--status-raise") {
            const auto bits = ParsePeriodicBits(text);
            if (!bits)
                return Error("bad bits '" + text + "' (BITS@MS)");
            (option == "--din-toggle" ? module->InputToggles : module->StatusRaises).push_back(*bits);
            return true;
        }
        if (option == "--memory-replies") {
            if (text == "address")
                module->MemoryReplyStyle = MemoryReplies::RepeatAddress;
            else if (text == "zeros")
                module->MemoryReplyStyle = MemoryReplies::Zeros;
            else if (text == "address-reads")
                module->MemoryReplyStyle = MemoryReplies::AddressInReads;
            else
                return Error("unknown memory replies '" + text + "' (address, zeros or address-reads)");
            return true;
        }
        if (option == "--faulty-cell") {
            const auto parts = Split(text, ':');
            // Without a colon both numbers stay empty, so one test and one message cover every
            // malformed cell.
            const auto block = parts ? ParseInteger<std::uint8_t>(parts->first, 0, 255) : std::nullopt;
            const auto address = parts ? ParseInteger<std::uint8_t>(parts->second, 0, 255) : std::nullopt;
            if (!block || !address)
                return Error("bad memory cell '" + text + "' (BLOCK:ADDRESS)");
            module->FaultyCells.emplace_back(*block, *address);
            return true;
        }
        const auto parts = Split(text, '=');
        // The conditional keeps parts from being dereferenced when there is no '='. Past the test
        // below, parts is certain to hold a value, which the remaining branches rely on.
        const auto input = parts ? ParseInteger<int>(parts->first, 0, inputs - 1) : std::nullopt;
        if (!input)
            return Error("bad input in '" + text + "' (0.." + std::to_string(inputs - 1) + ")");
        if (option == "--ain") {
            const auto source = ParseReal(parts->second);
            if (!source)
                return Error("bad value in '" + text + "'");
            // Called only once the new value has been parsed. After "--ain 0=5 --ain-ramp
            // 0=0,10,1" input 0 has only the ramp.
            ForgetSource(*module, *input);
            module->Sources.emplace_back(*input, *source);
            return true;
        }
        // Leaves the list, the ramp and the noise. Error and drift describe the converter and not
        // what is applied to it, so they do not displace a source.
        if (option != "--ain-error" && option != "--ain-drift") {
            const auto signal = ParseSignal(option, *input, module->Address, parts->second);
            if (!signal)
                return Error("bad values in '" + text + "'");
            ForgetSource(*module, *input);
            module->Signals.emplace_back(*input, *signal);
            return true;
        }
        // "0=1.01,-3" gives input 0 a gain of 1.01 and an offset of -3 counts: a nominal 15000 is
        // then read as 15150 - 3 = 15147.
        const auto errors = Split(parts->second, ',');
        const auto gain = errors ? ParseReal(errors->first) : std::nullopt;
        const auto offset = errors ? ParseReal(errors->second) : std::nullopt;
        if (!gain || !offset)
            return Error("bad error in '" + text + "' (N=GAIN,OFFSET)");
        (option == "--ain-drift" ? module->Drifts : module->AnalogErrors)
            .push_back({*input, {*gain, *offset}});
        return true;
    }

    // The last source given for an input is the one it gets.
    static void ForgetSource(ModuleOptions &module, int input)
    {
        // Both lists are cleared, because the earlier source may be a fixed value or a signal.
        std::erase_if(module.Sources, [input](const auto &source) { return source.first == input; });
        std::erase_if(module.Signals, [input](const auto &signal) { return signal.first == input; });
    }

    // Builds the signal for --ain-list, --ain-ramp or, for any other name, noise; the caller turns
    // an empty result into the message. Address and input serve only to seed the noise: input 3 at
    // address 2 gets 2 x 8 + 3 = 19. Seeds stay distinct as long as a module has at most eight
    // inputs and no two modules share an address.
    static std::optional<AnalogSignal> ParseSignal(std::string_view option, int input, std::uint8_t address,
                                                   std::string_view text)
    {
        const auto values = ParseReals(text);
        if (!values)
            return std::nullopt;
        const std::vector<double> &v = *values;
        if (option == "--ain-list")
            return AnalogSignal::Cycle(v);
        if (option == "--ain-ramp") {
            // The quotient is the number of steps from FROM to TO and must not be negative, so the
            // step has to point towards TO. 0,10,2.5 gives 4 and 10,0,-2 gives 5, but 0,10,-1
            // gives -10 and is refused. The zero step is tested first, so the division never has a
            // zero divisor. FROM equal to TO gives 0 and passes.
            if (v.size() != 3 || v[2] == 0.0 || (v[1] - v[0]) / v[2] < 0.0)
                return std::nullopt;
            return AnalogSignal::Ramp(v[0], v[1], v[2]);
        }
        // An amplitude of 0 is allowed and leaves just the centre.
        if (v.size() != 2 || v[1] < 0.0)
            return std::nullopt;
        // Repeatable, and different for every input on the bus.
        return AnalogSignal::Noise(v[0], v[1], address * 8u + static_cast<std::uint32_t>(input));
    }

    // "W1,W2,...@MS"
    bool ApplyInputPattern(ModuleOptions &module, const std::string &text)
    {
        const auto parts = Split(text, '@');
        // "0x1,0x2@250" gives two words and a step of 250 ms. The lower limit of 1 keeps out a
        // step of zero length.
        const auto step = parts ? ParseInteger<unsigned>(parts->second, 1, MaxPeriodMs) : std::nullopt;
        if (!step)
            return Error("bad pattern '" + text + "' (W1,W2,...@MS)");
        std::vector<std::uint32_t> words;
        std::string_view rest = parts->first;
        while (true) {
            // Without a further comma item is empty and rest is the last word, which also lets a
            // pattern of a single word through.
            const auto item = Split(rest, ',');
            const auto word = ParseInteger<std::uint32_t>(item ? item->first : rest, 0, 0xFFFFFFFF);
            if (!word)
                return Error("bad pattern '" + text + "' (W1,W2,...@MS)");
            words.push_back(*word);
            if (!item)
                break;
            rest = item->second;
        }
        // Stored only after every word has been read. A second --din-pattern for the same module
        // replaces the words and the step of the first instead of extending them.
        module.InputPattern = std::move(words);
        module.InputStep = std::chrono::milliseconds(*step);
        return true;
    }

    // "BITS@MS"
    static std::optional<PeriodicBits> ParsePeriodicBits(std::string_view text)
    {
        // "0x80000000@50" gives the top bit and a period of 50 ms. A missing '@' leaves both parts
        // empty, which the one test below catches.
        const auto parts = Split(text, '@');
        const auto bits = parts ? ParseInteger<std::uint32_t>(parts->first, 0, 0xFFFFFFFF) : std::nullopt;
        const auto period = parts ? ParseInteger<unsigned>(parts->second, 1, MaxPeriodMs) : std::nullopt;
        if (!bits || !period)
            return std::nullopt;
        return PeriodicBits{*bits, std::chrono::milliseconds(*period)};
    }

    // One hour in milliseconds, the upper limit for pattern steps as well as for toggle and status
    // periods.
    static constexpr unsigned MaxPeriodMs = 3'600'000;

    // Views only: the argument texts must stay alive while Parse runs. Values are copied into a
    // string in Apply before they are handled, so the options do not depend on them afterwards.
    std::span<const std::string_view> arguments_;
    // Index of the first argument not yet used up.
    std::size_t next_ = 0;
    // A reference to the caller's string, so the message is still there once the Parser is gone.
    std::string &error_;
    KvsimOptions options_;
};

} // namespace

std::optional<KvsimOptions> ParseKvsimOptions(std::span<const std::string_view> arguments, std::string &error)
{
    // The Parser is a temporary: the options are copied out as the result before it is destroyed.
    return Parser(arguments, error).Parse();
}

// The defaults, limits and option names in this text are written out by hand. Nothing ties them to
// the parser above, so a change there has to be repeated here.
std::string KvsimHelpText()
{
    // A raw string: blanks and line breaks are printed exactly as they stand, and backslashes
    // would be too. It ends at the first closing parenthesis followed directly by a double quote,
    // so the text must not contain that pair.
    return R"(Usage: kvsim [OPTIONS]

Simulates KV-230/232/430/432 remote I/O modules on one bus, served over a
pseudo-terminal (Vexlink-2 or Modbus RTU) or over UDP as the LX-3310 LAN
converter. Once ready it prints one line on standard output: the path of
the pseudo-terminal, or the UDP port. It runs until SIGINT, SIGTERM or
SIGHUP.

Transport:
  --transport KIND      vexlink2 (default), modbus or udp
  --link PATH           also reach the pseudo-terminal through this symbolic
                        link (replaced if it is one, removed on exit)
  --udp-host ADDRESS    numeric loopback address to serve UDP on (default
                        127.0.0.1; ::1 for IPv6)
  --udp-port PORT       UDP port (default 0: any free port)

Modules (repeatable; a KV-430 at address 1 when none is given):
  --module MODEL[:ADDRESS[@BAUD]]
                        KV-230, KV-232 (4 inputs), KV-430, KV-432 (8 inputs);
                        -232/-432 measure current only. Address 0..255,
                        default 1; BAUD the speed stored in its memory
                        (default 9600). The options below apply to the module
                        given last:
  --module-version TEXT version reported by command 200 (default 1.05)
  --ain N=VALUE         value applied to input N, in volts, or milliamperes
                        on the 0 - 20mA range (defaults 1+N V, or 4+2N mA on
                        current-only models)
  --ain-list N=V1,V2,...
                        values applied to input N in turn, one per
                        measurement (value or raw reading), then again
  --ain-ramp N=FROM,TO,STEP
                        a sawtooth: FROM, FROM+STEP, ... up to TO, one step
                        per measurement, then FROM again
  --ain-noise N=CENTRE,AMPLITUDE
                        a value drawn per measurement, uniformly within
                        CENTRE +- AMPLITUDE (the same sequence every run)
                        The last of --ain and these for an input counts.
  --ain-error N=GAIN,OFFSET
                        converter error of input N: raw = nominal counts x
                        GAIN + OFFSET counts (every input has a small factory
                        error; nominal full scale is 30000 counts)
  --ain-drift N=GAIN,OFFSET
                        the converter error input N takes once a byte of its
                        calibration records is written: it drifts right
                        after its calibration, and a check afterwards fails
  --din BITS            levels of DIN0..DIN31 before negation (0x.. or decimal)
  --din-pattern W1,W2,...@MS
                        instead of --din: the levels step through the words,
                        one every MS milliseconds, and start again after the
                        last
  --din-toggle BITS@MS  these inputs flip every MS milliseconds (repeatable)
  --status BITS         status register bits raised besides PWR and RST at
                        power-on (bit 1 FN, 2 PRF, 4 PWR, 5 RST, 6 ERR24)
  --status-raise BITS@MS
                        raise these status bits again every MS milliseconds,
                        also after command 101 cleared them (repeatable)
  --faulty-cell BLOCK:ADDRESS
                        a write to this configuration byte stores a value
                        that differs from the one sent
  --memory-replies address|zeros|address-reads
                        around the byte of a configuration read (command
                        102) and in the reply to a write (103): the memory
                        address in D1 and D2 and the value again (address,
                        the default), zeros, or the address in the replies
                        to reads and zeros in those to writes (address-reads)

Control (kvsim-ctl):
  --control             take requests from kvsim-ctl while running: what is
                        applied to each input (kvsim-ctl ain 0 9.5), the
                        digital inputs, status bits. The socket (mode 0600,
                        this user only) is $XDG_RUNTIME_DIR/kvsim-control, or
                        /tmp/kvsim-control-UID without XDG_RUNTIME_DIR
  --control-socket PATH the same at this path (kvsim-ctl --socket PATH)

Memory:
  --memory FILE         keep the configuration memory of the modules in FILE
                        (text, saved after every write), so that it survives
                        a restart. A bus address written to memory is taken
                        at the next start; until then the module keeps
                        answering its old address.

Faults (repeatable):
  --fault KIND[:KEY=VALUE,...]
      KIND: no-reply, bad-checksum, wrong-address (reply names the next
            address), noise (garbage before the reply; on UDP a garbage
            datagram), delay (needs ms=), stale-reply (UDP: the previous
            reply is sent again first), duplicate-reply (UDP: the reply is
            sent twice), vanish (the device disappears once a request is in)
      KEY:  command=C  only requests with command code C
            address=A  only requests to bus address A
            skip=N     let the first N matching requests through
            count=N    affect only N requests (default: all)
            ms=M       delay in milliseconds
  e.g. --fault no-reply:command=100,count=1  --fault delay:ms=300

Outputs:
  --show-outputs        print each change of a module's output levels (after
                        negation) on standard error, e.g.
                        "kvsim: module 1 outputs 0x00800201"

Timing:
  --speed-bound         on a pseudo-terminal a module answers only while the
                        driver runs the line at the speed stored in its memory
  --wire-time           delay each reply by the time its request and reply
                        take on the wire: at the speed and character format
                        the driver set on the pseudo-terminal, or for UDP at
                        --wire-baud (default 9600 Bd, 10 bits a character)

Examples:
  kvsim --module KV-430:1 --link /tmp/kv/ttyKV1
  kvsim --transport modbus --module KV-232:5 --memory kv232.mem
  kvsim --module KV-430:1 --link /tmp/kv/ttyKV1 --control   (then: kvsim-ctl ain 0 0)
  kvsim --module KV-430:1 --din-pattern 0x1,0x2,0x4,0x8@250 --din-toggle 0x80000000@50
  kvsim --transport udp --udp-host ::1 --udp-port 5000 --fault stale-reply
)";
}

} // namespace kvsim
