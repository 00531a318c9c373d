// The homes of a project, each with its stage and role there.
#include "model/home_key.hpp"
#include "model/research.hpp"
#include "store/db.hpp"
#include "store/schema.hpp"

namespace vesk_core {
namespace {

// Checks a listing typed by hand and gives it an id. Blank fields are turned into missing ones
// first, so an address of nothing but spaces is refused like no address at all.
Result<Listing> clean_typed(Listing listing) {
    for (auto member : {&Listing::address, &Listing::unit, &Listing::city, &Listing::state, &Listing::zip,
                        &Listing::property_type})
        listing.*member = non_blank(listing.*member);
    if (!listing.address)
        return fail("enter the street address");
    if (!listing.zip)
        return fail("enter the ZIP code: it's how the same home is recognized in searches");
    // Only the id uses the five-digit form; listing.zip keeps what was typed.
    auto zip = five_digit_zip(listing.zip);
    if (!zip)
        return fail("{} isn't a ZIP code", in_quotes(*listing.zip));

    if (listing.state)
        listing.state = upper(*listing.state);
    // Lower case makes the same address typed with other capitals give the same id. "12 Oak St"
    // without a unit in 94110 becomes "12 oak st||94110". City and state take no part.
    listing.id = fmt::format("{}|{}|{}", lower(*listing.address), lower(listing.unit.value_or("")), *zip);
    return listing;
}

} // namespace

// The project where the home was changed last comes first, and the lower project id wins a tie.
Result<std::vector<Membership>> Db::memberships(Text key) {
    auto rows = TRY(sql_.all<std::tuple<Id, std::string, OptionalText, std::string, Seconds>>(
        "SELECT h.project_id, p.name, h.stage, h.role, h.updated_at "
        "FROM project_homes h JOIN projects p ON p.id = h.project_id "
        "WHERE h.key = ?1 ORDER BY h.updated_at DESC, h.project_id",
        key));
    std::vector<Membership> places;
    places.reserve(rows.size());
    // Stored text that no longer names a stage reads as no stage, and an unknown role reads as
    // buying, so one odd row doesn't fail the whole list.
    for (auto& [project, name, stage, role, updated_at] : rows)
        places.push_back({project, std::move(name),
                          stage ? stage_from_str(*stage).to_optional() : std::nullopt,
                          role_from_str(role).value_or(Role::buying), updated_at});
    return places;
}

// Puts a home in a project, or leaves its row there untouched if it has one. The setters below
// rely on this: they call it first to be sure of a row, then update that row. The role comes from
// the project's side, and a key of a project's notes is refused.
Result<> Db::add_home(Id project, Text key, std::optional<Stage> stage, Seconds now) {
    auto transaction = TRY(sql_.begin());
    auto role = role_of(TRY(project_side(project)));
    if (projects::of_notes_key(key))
        return fail("that's a project's notes, not a home");
    TRY(touch(key, now));
    // Without a stage given, a home starts as prepping in a selling project and as watching in a
    // buying one. On a conflict the stored stage and role win over the ones passed in.
    TRY(sql_.run("INSERT INTO project_homes (project_id, key, stage, role, added_at, updated_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?5) ON CONFLICT DO NOTHING",
                 project, key, stage.value_or(role == Role::selling ? Stage::prepping : Stage::watching),
                 role, now));
    TRY(touch_project(project, now));
    return transaction.commit();
}

// The key to use is the one observe_one gives back, not the id that clean_typed made.
Result<std::string> Db::add_typed_home(Id project, Listing listing, Seconds now) {
    auto typed = TRY(clean_typed(std::move(listing)));
    auto key = TRY(observe_one(the_user, std::move(typed), now)).key;
    TRY(add_home(project, key, std::nullopt, now));
    return key;
}

// Removing a home that isn't in the project is no error: the DELETE matches nothing and both
// touches still run.
Result<> Db::remove_home(Id project, Text key, Seconds now) {
    TRY(sql_.run("DELETE FROM project_homes WHERE project_id = ?1 AND key = ?2", project, key));
    TRY(touch(key, now));
    return touch_project(project, now);
}

// The UPDATE is needed even after add_home was given the stage: a row that was there already
// ignored it, and for no stage a new row got a default, which is set back to NULL here.
Result<Research> Db::set_stage_in(Id project, Text key, std::optional<Stage> stage, Seconds now) {
    TRY(add_home(project, key, stage, now));
    TRY(sql_.run("UPDATE project_homes SET stage = ?3, updated_at = ?4 WHERE project_id = ?1 AND key = ?2",
                 project, key, stage, now));
    return research_for(key, project);
}

// A stage belongs to one role, so it is dropped when the new role is the other one and kept when
// it still fits.
Result<Research> Db::set_role_in(Id project, Text key, Role role, Seconds now) {
    TRY(add_home(project, key, std::nullopt, now));
    auto stage = TRY(research_for(key, project)).stage;
    if (stage && role_of(*stage) != role)
        stage.reset();
    TRY(sql_.run(
        "UPDATE project_homes SET role = ?3, stage = ?4, updated_at = ?5 WHERE project_id = ?1 AND key = ?2",
        project, key, role, stage, now));
    return research_for(key, project);
}

Result<Research> Db::set_stage(Text key, std::optional<Stage> stage, Seconds now) {
    return set_stage_in(TRY(home_project(key, now)), key, stage, now);
}

Result<Research> Db::set_role(Text key, Role role, Seconds now) {
    return set_role_in(TRY(home_project(key, now)), key, role, now);
}

// Finds the project that is meant when none was named. A home in exactly one project decides it,
// even if there are many projects. A home in none, or no key, falls back to the only project there
// is. With two or more candidates it fails rather than choose.
Result<Id> Db::sole_project(std::optional<Text> key) {
    auto places = key ? TRY(memberships(*key)) : std::vector<Membership>();
    if (places.size() == 1)
        return places.front().project_id;
    if (places.size() > 1) {
        std::vector<Text> names;
        std::ranges::transform(places, std::back_inserter(names), &Membership::name);
        return fail("that home is in {} projects ({}); say which", places.size(), join(names, ", "));
    }

    auto ids = TRY(sql_.all<Id>("SELECT id FROM projects"));
    if (ids.empty())
        return fail("there are no projects yet; create one first");
    if (ids.size() > 1)
        return fail("there are several projects; say which");
    return ids.front();
}

// A first project is made only when there are none at all. The home isn't put in it here; add_home
// does that when the setters go on.
Result<Id> Db::home_project(Text key, Seconds now) {
    if (TRY(sql_.one<bool>("SELECT EXISTS (SELECT 1 FROM projects)")))
        return sole_project(key);
    return projects::insert(sql_, projects::default_name(Side::buying), Side::buying, now);
}

} // namespace vesk_core
