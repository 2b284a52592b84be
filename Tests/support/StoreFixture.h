#pragma once
// A store on a fresh data folder, plus shortcuts to lay out journal rows the way a run of
// the engine (or an older version, or a crash) would have left them.

#include "TestSupport.h"
#include "journal/Store.h"
#include "model/Plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorv::test {

class StoreFixture : public ::testing::Test {
  protected:
    TempDir dir;
    ScopedEnv home{"HOME", dir / "home"};
    Store store{dir / "data"};

    /// Begins a run through the store, as the engine does.
    std::string begin(const std::string& source = "/tmp/Downloads",
                      std::optional<Uuid> profile = std::nullopt, RunTrigger trigger = RunTrigger::manual) {
        Plan plan;
        plan.profileID = profile;
        plan.profileName = "Downloads";
        plan.source = source;
        std::string id = Uuid::random().text();
        store.beginRun(id, plan, trigger);
        return id;
    }

    static NewOp op(int seq, OpKind kind, std::string src, std::optional<std::string> dst = std::nullopt,
                    std::optional<std::string> extra = std::nullopt, std::string item = {},
                    std::int64_t size = 0) {
        NewOp o;
        o.seq = seq;
        o.kind = kind;
        o.item = item.empty() ? src : item;
        o.src = std::move(src);
        o.dst = std::move(dst);
        o.extra = std::move(extra);
        o.size = size;
        return o;
    }

    /// Journals one operation and writes its result at once; gives its row id.
    std::int64_t journal(const std::string& run, NewOp o, OpState state) {
        auto ids = store.insertOps(run, {o});
        OpUpdate u;
        u.id = ids.at(0);
        u.state = state;
        store.update({u});
        return ids[0];
    }

    /// A run row written directly, with the given status, start and owner columns.
    std::string insertRun(const std::string& status, DateTime started, std::optional<std::string> owner,
                          std::optional<std::int64_t> pid = std::nullopt) {
        std::string id = Uuid::random().text();
        store.db().run("INSERT INTO runs (id, profile_name, source, trigger, started, status, pid, owner) "
                       "VALUES (?,?,?,?,?,?,?,?)",
                       {id, "Downloads", "/tmp/Downloads", "manual", started, status, pid, owner});
        return id;
    }

    OpState stateOf(std::int64_t opID) {
        auto rows = store.db().query("SELECT * FROM ops WHERE id=?", {opID});
        return rows.empty() ? OpState::planned : Store::opRecord(rows[0]).state;
    }

    std::int64_t count(const std::string& sql, const Params& params = {}) {
        return store.db().query(sql, params).at(0).integer("n");
    }
};

} // namespace sorv::test
