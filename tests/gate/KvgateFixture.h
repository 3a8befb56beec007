#pragma once

// kvgate between kvsim and a mosquitto broker started on a free loopback port; what the broker
// hands out is read with mosquitto_sub, sets are sent with mosquitto_pub.

#include "tests/platform/TemporaryFolder.h"
#include "tests/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KvgateTest : public ::testing::Test {
protected:
    KvgateTest();

    // Persistent unless told otherwise, so that sessions and retained messages outlive a
    // restart; extra goes into its configuration.
    void StartBroker(bool persistent = true, const std::string &extra = "");
    void StopBroker();
    void StartModules(const std::vector<std::string> &arguments);
    void Subscribe(const std::vector<std::string> &topics = {"kv/#"});
    std::string WriteConfig(const std::string &busKeys, const std::string &brokerKeys = "",
                            const std::string &gatewayKeys = "");
    void StartGateway(const std::string &busKeys, const std::string &gatewayKeys = "");
    // What the broker keeps on the topics, one "topic payload" line each.
    std::vector<std::string> Retained(const std::string &filter);
    // QoS 1, through mosquitto_pub; PublishLines sends each line of the file as a message.
    void Publish(const std::string &topic, const std::string &payload, bool retained = false);
    void PublishLines(const std::string &topic, const std::string &file);
    void PublishFile(const std::string &topic, const std::string &file);
    // The processes the gateway started: its bus processes.
    std::vector<pid_t> BusProcesses() const;
    // The first message on the topic not awaited before, from those already seen or within the
    // bound; the others are kept in Seen for later.
    std::optional<std::string> Await(const std::string &topic, std::chrono::milliseconds bound,
                                     const std::string &containing = "");
    // What kvsim printed of the output levels of a module; stops it first.
    std::vector<std::string> OutputsShown(int address);
    std::string File(const std::string &name) const;
    // Every process gone and the broker's store removed, for the next case of a table.
    void StopAll();

    TemporaryFolder Folder;
    int BrokerPort;
    std::string ModulesPort;
    int BusTimeoutMs = 100;      // of the bus the configuration names lan
    std::string MoreBrokerPorts; // ", 1884": more brokers for the configuration, after BrokerPort
    std::unique_ptr<kvsim::test::ChildProcess> Broker;
    std::unique_ptr<kvsim::test::ChildProcess> Modules;
    std::unique_ptr<kvsim::test::ChildProcess> Subscriber;
    std::unique_ptr<kvsim::test::ChildProcess> Gateway;
    std::vector<std::string> Seen;
    std::string ModulesOutput;
};
