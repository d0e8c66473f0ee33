/*
 * Turns the user's port arguments and the system's serial devices into a list of ports, each
 * device once, and finds which of them have a radio answering. resolvePort maps a typed name to a
 * device, and candidatePorts gathers every system port plus the COM1 and COM2 devices.
 * detectRadios runs a Detect task on each port through runFleet and pairs the results with the
 * ports by index. resolvePorts expands auto through that detection for the transfer commands.
 * runPorts and runDetect are the ports and detect commands, printing lines and a JSON document
 * through the Console.
 */
#include "cli/ports.h"

#include "cli/fleet.h"
#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "platform/stop_signals.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSerialPortInfo>

#include <algorithm>

namespace kr4720::cli {
namespace {

// "ttyUSB0" for /dev/ttyUSB0, "pts-3" for /dev/pts/3, the file name elsewhere.
QString labelOf(const QString& device) {
    QString label =
        device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : QFileInfo(device).fileName();
    label.replace(QLatin1Char('/'), QLatin1Char('-'));
    // A device of just "/dev/" leaves an empty label, which becomes "port".
    return label.isEmpty() ? QStringLiteral("port") : label;
}

// Adds a port unless its device is already there under this or another name
// (a link such as /dev/serial/by-id/...): one radio written by two jobs at
// once would get both jobs' records mixed.
void addPort(std::vector<PortName>& ports, const PortName& port) {
    // canonicalFilePath is empty for a device that does not exist, so such a port is matched only
    // by its exact device text.
    const QString real = QFileInfo(port.device).canonicalFilePath();
    if (std::none_of(ports.begin(), ports.end(), [&](const PortName& p) {
            return p.device == port.device ||
                   (!real.isEmpty() && QFileInfo(p.device).canonicalFilePath() == real);
        })) {
        ports.push_back(port);
    }
}

} // namespace

PortName resolvePort(const QString& text) {
    QString device = text;
    const QString upper = text.toUpper();
    // Case is ignored: "com2" takes the digit 2 from its last character, and portDeviceName maps
    // it to the system's device for that number.
    if (upper == QLatin1String("COM1") || upper == QLatin1String("COM2")) {
        device = platform::portDeviceName(upper.back().digitValue());
    }
#ifndef Q_OS_WIN
    // A name is looked for in /dev, as the serial port opens it: "pts/3" is
    // /dev/pts/3 unless the current folder has such a path; "./pts/3" is
    // always a path.
    else if (!text.contains(QLatin1Char('/')) ||
             (!text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("./")) &&
              !text.startsWith(QLatin1String("../")) && !QFileInfo::exists(text))) {
        // Example: "ttyUSB0" becomes "/dev/ttyUSB0", while "sub/x" stays as typed when that
        // relative path exists in the current folder.
        device = QStringLiteral("/dev/") + text;
    }
#endif
    // named marks a port the user gave, so detectRadios counts a kPortUnavailable result on it as
    // a port left out.
    return {.device = device, .label = labelOf(device), .named = true};
}

std::vector<PortName> candidatePorts() {
    // One look at the system's ports serves the list and the COM mapping.
    const QList<platform::PortEntry> entries = platform::availablePortEntries();
    std::vector<PortName> ports;
    for (const platform::PortEntry& entry : entries) {
        // The third value is true only for a USB device that is not a known cable.
        addPort(ports, {entry.device, labelOf(entry.device), entry.usb && !entry.knownCable});
    }
    // COM1 and COM2 are looked up in the same entries and added only when their device exists;
    // addPort drops them when they are already listed, even under a link.
    for (int number = 1; number <= 2; ++number) {
        const QString device = platform::portDeviceName(number, entries);
        if (QFileInfo::exists(device)) {
            addPort(ports, {device, labelOf(device)});
        }
    }
    return ports;
}

std::vector<PortName> detectRadios(const std::vector<PortName>& ports, const Console& console,
                                   platform::LineTrace* trace, bool reportFailures, int* code,
                                   std::vector<PortName>* refused) {
    std::vector<PortTask> tasks;
    for (const PortName& port : ports) {
        PortTask task;
        task.kind = PortTask::Kind::Detect;
        task.device = port.device;
        task.label = port.label;
        task.trace = trace;
        tasks.push_back(task);
    }
    // The fleet runs with a quiet console in the same JSON mode, so detection prints no progress
    // of its own and only the failures chosen below are told.
    const Console silent(console.json(), true);
    const std::vector<PortResult> results = runFleet(tasks, silent);
    std::vector<PortName> found;
    bool portLeft = false;
    // Each result is read at the same index as its port, one result per task in task order.
    for (std::size_t i = 0; i < results.size(); ++i) {
        // A radio may be on a port another program holds, or on one the user
        // named that could not be opened.
        const bool held = results[i].refused && !ports[i].otherDevice;
        portLeft = portLeft || held || (ports[i].named && results[i].code == kPortUnavailable);
        if (results[i].answered) {
            found.push_back(ports[i]);
        } else if (refused != nullptr && held) {
            refused->push_back(ports[i]); // told by the command's own line for it
        } else if (reportFailures || held) {
            // A held port is told even when failures are not asked for, unless the caller collects
            // it in refused.
            console.failure(ports[i].label + QStringLiteral("：") + results[i].message,
                            results[i].detail);
        }
    }
    // With no radio found, the code is the fleet's combined code but never below kFailed; with
    // some found, one held port or unopenable named port still makes it kPortUnavailable.
    if (code != nullptr) {
        *code = found.empty() ? std::max(static_cast<int>(kFailed), combinedCode(results))
                : portLeft    ? kPortUnavailable
                              : kOk;
    }
    return found;
}

std::vector<PortName> resolvePorts(const QStringList& given, const Console& console,
                                   platform::LineTrace* trace, bool keepRefused) {
    std::vector<PortName> ports;
    for (const QString& text : given) {
        // "auto" in any case runs one detection over every candidate port, with failures of silent
        // ports left unreported.
        if (text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
            console.note(QStringLiteral("正在查找对讲机..."));
            std::vector<PortName> refused;
            auto found = detectRadios(candidatePorts(), console, trace, false, nullptr,
                                      keepRefused ? &refused : nullptr);
            // After a stop signal, the empty result comes from the stop, not from a missing radio.
            if (found.empty() && refused.empty() && platform::stopSignal() == 0) {
                console.failure(QStringLiteral("没有找到应答的对讲机"),
                                QStringLiteral("检查写频线和对讲机电源，或用 -p 指定端口"));
            }
            // Refused ports join the found ones, so the command tries them and tells its own
            // failure for each.
            found.insert(found.end(), refused.begin(), refused.end());
            for (const PortName& port : found) {
                addPort(ports, port);
            }
        } else {
            addPort(ports, resolvePort(text));
        }
    }
    return ports;
}

int runPorts(const Options& options, const Console& console) {
    if (!options.files.isEmpty()) {
        console.failure(QStringLiteral("用法：kr4720-cli ports"));
        return kBadUsage;
    }
    QJsonArray list;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // The USB id is shown only when both the vendor and product identifiers are known;
        // otherwise the line shows "-".
        const QString id =
            info.hasVendorIdentifier() && info.hasProductIdentifier()
                ? platform::usbIdText(info.vendorIdentifier(), info.productIdentifier())
                : QString();
        const QString chip = platform::cableChip(info.vendorIdentifier(), info.productIdentifier());
        list.append(QJsonObject{{QStringLiteral("device"), info.systemLocation()},
                                {QStringLiteral("usbId"), id},
                                {QStringLiteral("manufacturer"), info.manufacturer()},
                                {QStringLiteral("description"), info.description()},
                                {QStringLiteral("cableChip"), chip}});
        // Columns pad the device to 16 characters and the id to 9; trimmed drops the trailing
        // blanks when the manufacturer, description and chip are all empty.
        QString line = info.systemLocation().leftJustified(16) + QLatin1Char(' ') +
                       (id.isEmpty() ? QStringLiteral("-") : id).leftJustified(9) +
                       QLatin1Char(' ') + info.manufacturer();
        if (!info.description().isEmpty()) {
            line += QStringLiteral(" / ") + info.description();
        }
        if (!chip.isEmpty()) {
            line += QStringLiteral("  [写频线芯片 %1]").arg(chip);
        }
        console.result(line.trimmed());
    }
    if (list.isEmpty()) {
        console.result(QStringLiteral("没有找到串行端口"));
    }
    QJsonObject mapping;
    // The COM mapping is printed even when no port exists, so the user sees which devices COM1 and
    // COM2 would open.
    for (int number = 1; number <= 2; ++number) {
        const QString device = platform::portDeviceName(number);
        mapping.insert(QStringLiteral("COM%1").arg(number), device);
        console.result(QStringLiteral("COM%1 = %2").arg(number).arg(device));
    }
    console.document(
        QJsonObject{{QStringLiteral("ports"), list}, {QStringLiteral("com"), mapping}});
    return kOk;
}

int runDetect(const Options& options, const Console& console, platform::LineTrace* trace) {
    if (!options.files.isEmpty()) {
        // A port given without -p appears in the hint as the -p option it should have been.
        console.failure(QStringLiteral("用法：kr4720-cli detect [-p PORT]..."),
                        QStringLiteral("端口要用 -p 给出：-p %1").arg(options.files[0]));
        return kBadUsage;
    }
    std::vector<PortName> ports;
    const bool named = !options.ports.isEmpty();
    if (named) {
        for (const QString& text : options.ports) {
            // "auto" here only adds every candidate: the single detection below then covers them
            // all, and named stays true, so each silent port is reported.
            if (text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
                for (const PortName& port : candidatePorts()) {
                    addPort(ports, port);
                }
            } else {
                addPort(ports, resolvePort(text));
            }
        }
    } else {
        ports = candidatePorts();
    }
    int code = kOk;
    const auto found = detectRadios(ports, console, trace, named, &code);
    QJsonArray list;
    for (const PortName& port : found) {
        list.append(port.device);
        console.result(port.device);
    }
    // Without -p, silent ports are not reported one by one; this closing line says nothing
    // answered, unless a stop signal ended the search.
    if (found.empty() && platform::stopSignal() == 0) {
        console.failure(QStringLiteral("没有找到应答的对讲机"));
    }
    console.document({{QStringLiteral("radios"), list}});
    return code;
}

} // namespace kr4720::cli
