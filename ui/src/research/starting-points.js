// The kinds of topic that a new one can start from, and the first post an agent can be asked with.

const DESIGN = {
  kind: "design",
  name: "Design",
  about: "Floor plans, 3D models in Blender, and layout options.",
  ask: "I attached the floor plan. Model the home in Blender from it, render the layout as it is now (a labeled plan and a 3D view), and attach the renders and the model. Ask me about anything you can't read from the plan.",
};

export const TOPIC_TEMPLATES = {
  buying: [
    {
      kind: "showing",
      name: "Showing",
      about: "What to check at a visit, then what you saw.",
      ask: "I'm going to see this home in person. Make me a checklist of what to look at and ask about while I'm there, based on its open questions, concerns, and what the listing claims. Add each item as a to-do.",
    },
    {
      kind: "inspection",
      name: "Inspection",
      about: "The inspection report, and what to do about each item.",
      ask: "I attached the inspection report. Go through it: record each real issue as a finding, add a to-do for each repair or specialist visit worth getting a quote for, and tell me what matters most for my offer.",
    },
    { kind: "project", name: "Project", about: "An improvement idea: renderings, quotes, and costs." },
    DESIGN,
    {
      kind: "offer",
      name: "Offer",
      about: "Comparable sales, a price, and terms.",
      ask: "Find recent comparable sales near this home (sold in the last 6 months, similar size, age, and type) and show them in a table: address, sale date, price, $/sqft, beds/baths, sqft, and distance. Then suggest an offer range, accounting for what research found about this home.",
    },
  ],
  selling: [
    {
      kind: "prep",
      name: "Prep to sell",
      about: "What to fix, clean, and stage before listing.",
      ask: "Make a to-do list of what to fix, clean, and stage before I list this home, based on what's known about it and what buyers here expect. Add each item as a to-do, with who'd do it.",
    },
    {
      kind: "pricing",
      name: "Pricing",
      about: "Comparable sales and a list price.",
      ask: "Find recent comparable sales near my home (sold in the last 6 months, similar size, age, and type) and show them in a table: address, sale date, price, $/sqft, beds/baths, sqft, and distance. Then suggest a list price range.",
    },
    DESIGN,
    { kind: "project", name: "Project", about: "An improvement: renderings, quotes, and costs." },
  ],
};

export function templateOf(kind) {
  return [...TOPIC_TEMPLATES.buying, ...TOPIC_TEMPLATES.selling].find((template) => template.kind === kind);
}

export const firstPostOf = (kind) => templateOf(kind)?.ask ?? "";
