/*
 * Puts a connection record into its starting state, not connected and set for COM port 1, with
 * values for the other interface kinds filled in too because LoadSettings keeps them where the
 * file has no key.
 */
#include "core/TData.h"

#include "abi/TranslationMark.h"

void SetDataDefaults(TData *data)
{
    if (data == nullptr) {
        return;
    }
    data->InterfaceKind = ikComPort;
    data->ModuleAddress = 1;
    data->BaudRate = 9600;
    data->Parity = 0;
    data->IsaBaseAddress = 0x300;
    data->ComPortNumber = 1;
    data->IpAddress = "192.168.0.99";
    data->UdpPort = 5000;
    data->UdpTimeout = 2000;
    data->IpVersion = 4;
    data->EuartIndex = 0;
    data->StatusText = KV_TRANSLATE_NOOP("TFormPripojeni", "Připojení modulu dosud neinicializováno");
    data->LinkHandle = 0;
    data->Connected = false;
    data->ModuleName.clear();
    data->DriverInitBlock.fill(0);
    data->ModuleConfig = DefaultModuleConfig();
}
