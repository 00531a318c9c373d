// A search's criteria: the fields they are typed into, when two are the same, and a name for them.

import { PROPERTY_TYPES } from "../core/vocabulary.js";
import { joinPresent, words } from "../text/format.js";
import { compare } from "./merge.js";

const NUMBER = { type: "number", width: "narrow", min: 0 };

export const FIELDS = [
  { name: "city", label: "City", primary: true, placeholder: "Any" },
  { name: "state", label: "State", primary: true, width: "narrow", placeholder: "CO" },
  { name: "zip", label: "ZIP", primary: true, width: "narrow" },
  { name: "radius_miles", label: "Radius", ...NUMBER, placeholder: "mi" },
  { name: "price_min", label: "Min price", ...NUMBER, step: 10000 },
  { name: "price_max", label: "Max price", primary: true, ...NUMBER, step: 10000 },
  { name: "beds_min", label: "Beds", primary: true, ...NUMBER, placeholder: "min" },
  { name: "baths_min", label: "Baths", primary: true, ...NUMBER, step: 0.5, placeholder: "min" },
  { name: "sqft_min", label: "Min sqft", ...NUMBER, step: 100 },
  { name: "year_built_min", label: "Built after", ...NUMBER },
  { name: "hoa_max", label: "Max HOA", ...NUMBER, step: 25, placeholder: "$/mo" },
  { name: "property_type", label: "Type", options: PROPERTY_TYPES },
  { name: "keywords", label: "Keywords", width: "wide", placeholder: "garage, basement, lake…" },
];

// `textOf` gives what is typed into the field of a name.
export function queryFrom(textOf) {
  const query = {};
  for (const { name, type } of FIELDS) {
    const text = textOf(name).trim();
    if (text) query[name] = type === "number" ? Number(text) : text;
  }
  return query;
}

function canonical(query) {
  const entries = Object.entries(query).filter(([, value]) => value != null && value !== "");
  return JSON.stringify(entries.sort(([one], [other]) => compare(one, other)));
}

export const sameQuery = (one, other) => canonical(one) === canonical(other);

export function suggestName({ beds_min, property_type, city, zip, price_max }) {
  const parts = [
    beds_min && `${beds_min}+ bd`,
    words(property_type),
    city || zip,
    price_max && `under $${Math.round(price_max / 1000)}k`,
  ];
  return joinPresent(parts, " ") || "My search";
}
