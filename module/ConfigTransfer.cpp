#include "module/ConfigTransfer.h"

#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "module/ConfigMemory.h"
#include "module/LinkReady.h"
#include "platform/Translate.h"

#include <type_traits>

// RecordByte and the offsetof values in the steps address the record as raw bytes, which is valid
// only while its type keeps these two properties.
static_assert(std::is_standard_layout_v<TModuleConfig> && std::is_trivially_copyable_v<TModuleConfig>);

namespace {

std::string ReadProgress(std::size_t percent)
{
    return Translate("ConfigTransfer", " Probíhá čtení konfigurace z modulu (") + std::to_string(percent) +
           " %)";
}

std::string WriteProgress(std::size_t percent)
{
    return Translate("ConfigTransfer", " Probíhá zápis konfigurace do modulu (") + std::to_string(percent) +
           " %)";
}

// An unset callback means that the transfer cannot be stopped. ShowStatus and Pause are called
// without such a test and must be set.
bool StopRequested(const TTransferUi &ui)
{
    return ui.StopRequested && ui.StopRequested();
}

std::string ErrorStatus(const TData &data, std::uint8_t errorCode)
{
    return std::string(" ").append(LinkErrorString(data.InterfaceKind, errorCode));
}

} // namespace

std::uint8_t &RecordByte(TModuleConfig &config, const TConfigStep &step)
{
    return reinterpret_cast<std::uint8_t *>(&config)[step.RecordOffset];
}

std::uint8_t RecordByte(const TModuleConfig &config, const TConfigStep &step)
{
    return reinterpret_cast<const std::uint8_t *>(&config)[step.RecordOffset];
}

TTransferOutcome ReadConfiguration(const TData *data, std::span<const TConfigStep> steps,
                                   TModuleConfig &config, const TTransferUi &ui)
{
    if (!LinkReady(data)) {
        return TTransferOutcome::NoLink;
    }
    ui.ShowStatus(ReadProgress(0));
    for (std::size_t k = 1; k <= steps.size(); ++k) {
        if (StopRequested(ui))
            return TTransferOutcome::Stopped;
        const TConfigStep &step = steps[k - 1];
        std::uint8_t value = 0;
        const std::uint8_t errorCode = ReadConfigByte(*data, step.MemoryAddress, value);
        if (errorCode != 0) {
            ui.ShowStatus(ErrorStatus(*data, errorCode));
            return TTransferOutcome::LinkError;
        }
        RecordByte(config, step) = value;
        ui.ShowStatus(ReadProgress(k * 100 / steps.size()));
        ui.Pause();
    }
    ui.ShowStatus(Translate("ConfigTransfer", " Konfigurace přečtena."));
    return TTransferOutcome::Completed;
}

TTransferOutcome WriteConfiguration(const TData *data, std::span<const TConfigStep> steps,
                                    const TModuleConfig &config, const TTransferUi &ui)
{
    if (!LinkReady(data)) {
        return TTransferOutcome::NoLink;
    }
    ui.ShowStatus(WriteProgress(0));
    for (std::size_t k = 1; k <= steps.size(); ++k) {
        if (StopRequested(ui))
            return TTransferOutcome::Stopped;
        const TConfigStep &step = steps[k - 1];
        const TVerifiedWrite write = WriteMemoryByteVerified(
            TargetOf(*data), MemoryBlock::Settings, step.MemoryAddress, RecordByte(config, step), ui.Pause);
        if (write.ErrorCode != 0) {
            ui.ShowStatus(ErrorStatus(*data, write.ErrorCode));
            return TTransferOutcome::LinkError;
        }
        if (write.Mismatch) {
            ui.ShowStatus(Translate("ConfigTransfer", " Chyba zápisu dat."));
            return TTransferOutcome::Mismatch;
        }
        ui.ShowStatus(WriteProgress(k * 100 / steps.size()));
        ui.Pause();
    }
    ui.ShowStatus(Translate("ConfigTransfer", " Konfigurace zapsána."));
    return TTransferOutcome::Completed;
}
